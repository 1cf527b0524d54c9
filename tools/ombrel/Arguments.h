#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace ombrel::tool {

// The words after the subcommand: positional operands and `--name value`
// or `--name=value` options, until a word `--` after which every word is an
// operand. Each subcommand names the options it takes.
class Arguments {
public:
    struct Accepted {
        std::set<std::string> flags;       // options without a value
        std::set<std::string> valued;      // options with one value
        std::set<std::string> repeatable;  // valued options that may come more than once
        std::size_t minPositional = 0;
        std::size_t maxPositional = 0;
    };

    Arguments(const std::vector<std::string>& words, const Accepted& accepted);

    const std::vector<std::string>& positional() const { return positional_; }
    bool has(const std::string& name) const;
    std::optional<std::string> value(const std::string& name) const;
    std::vector<std::string> values(const std::string& name) const;

    // The option's value as a number within [low, high]; `fallback` if absent.
    double number(const std::string& name, double fallback, double low, double high) const;
    long integer(const std::string& name, long fallback, long low, long high) const;

private:
    std::vector<std::string> positional_;
    std::multimap<std::string, std::string> options_;
};

// The whole text as a finite number, or nothing.
std::optional<double> parseNumber(const std::string& text);

}  // namespace ombrel::tool
