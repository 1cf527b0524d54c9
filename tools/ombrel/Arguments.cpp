/*
 * Turns the words after a subcommand into operands and named options, then hands out their values
 * as text or numbers. The constructor checks names and operand counts, so an unknown option fails
 * while the object is being built. The getters look a name up and, for numbers, parse and
 * range-check at that moment. Bad input leaves as a ToolError naming the option or word at fault.
 */
#include "tools/ombrel/Arguments.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "tools/ombrel/ToolError.h"

namespace ombrel::tool {

namespace {

// Whole numbers in full (1048576, not 1.04858e+06), others in short.
std::string shortText(double number)
{
    char text[32];
    // Below 1e15, "%.0f" prints at most 15 digits and a sign, which fits the buffer; 0.5 and 1e20
    // take the short form.
    if (number == std::floor(number) && std::fabs(number) < 1e15)
        std::snprintf(text, sizeof text, "%.0f", number);
    else
        std::snprintf(text, sizeof text, "%g", number);
    return text;
}

}  // namespace

std::optional<double> parseNumber(const std::string& text)
{
    // strtod would skip leading white space, and on an empty text it would stop at the end at once
    // and pass the check below as 0.
    if (text.empty() || std::isspace(static_cast<unsigned char>(text.front())))
        return std::nullopt;
    // strtod sets errno on a range error but does not clear it on success.
    errno = 0;
    char* end = nullptr;
    const double number = std::strtod(text.c_str(), &end);
    // "12k" stops before the end, 1e999 sets ERANGE, and "inf" and "nan", which strtod accepts,
    // are not finite.
    if (end != text.c_str() + text.size() || errno == ERANGE || !std::isfinite(number))
        return std::nullopt;
    return number;
}

Arguments::Arguments(const std::vector<std::string>& words, const Accepted& accepted)
{
    bool optionsEnded = false;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        // A lone "-" is an operand; every other word that starts with '-'
        // is an option until "--" ends them.
        if (optionsEnded || word.size() < 2 || word.front() != '-') {
            positional_.push_back(word);
            continue;
        }
        if (word == "--") {
            optionsEnded = true;
            continue;
        }
        // There are no short options, so an operand such as -5 has to come after "--".
        if (word[1] != '-')
            throw ToolError("unknown option " + word);
        std::string name = word.substr(2);
        std::optional<std::string> inlineValue;
        // Only the first '=' splits: --name=a=b has the value "a=b", and --name= has an empty
        // value, which still counts as given.
        if (const auto equals = name.find('='); equals != std::string::npos) {
            inlineValue = name.substr(equals + 1);
            name.resize(equals);
        }
        if (accepted.flags.count(name)) {
            if (inlineValue)
                throw ToolError("option --" + name + " takes no value");
            options_.emplace(name, "");
        } else if (accepted.valued.count(name) || accepted.repeatable.count(name)) {
            if (!inlineValue) {
                if (i + 1 >= words.size())
                    throw ToolError("option --" + name + " needs a value");
                // The next word is taken whatever it looks like, so --name -6 works; moving i on
                // keeps it from being read again as an option or operand.
                inlineValue = words[++i];
            }
            if (options_.count(name) && !accepted.repeatable.count(name))
                throw ToolError("option --" + name + " given more than once");
            options_.emplace(name, *inlineValue);
        } else {
            throw ToolError("unknown option --" + name);
        }
    }
    if (positional_.size() < accepted.minPositional)
        throw ToolError("missing operand (see `ombrel help`)");
    // With a maximum of 2, index 2 is the third operand, the first one too many.
    if (positional_.size() > accepted.maxPositional)
        throw ToolError("unexpected operand '" + positional_[accepted.maxPositional] + "'");
}

bool Arguments::has(const std::string& name) const
{
    return options_.count(name) > 0;
}

std::optional<std::string> Arguments::value(const std::string& name) const
{
    const auto found = options_.find(name);
    if (found == options_.end())
        return std::nullopt;
    return found->second;
}

std::vector<std::string> Arguments::values(const std::string& name) const
{
    std::vector<std::string> result;
    // A multimap keeps equal keys in the order they were inserted, so the values come back in
    // command-line order.
    const auto [first, last] = options_.equal_range(name);
    for (auto it = first; it != last; ++it)
        result.push_back(it->second);
    return result;
}

double Arguments::number(const std::string& name, double fallback, double low, double high) const
{
    const auto text = value(name);
    if (!text)
        return fallback;
    const auto parsed = parseNumber(*text);
    if (!parsed)
        throw ToolError("--" + name + ": '" + *text + "' is not a number");
    // Both limits are allowed values. The fallback is returned above without this check.
    if (*parsed < low || *parsed > high)
        throw ToolError("--" + name + ": " + *text + " is outside " + shortText(low) + " to " +
                        shortText(high));
    return *parsed;
}

long Arguments::integer(const std::string& name, long fallback, long low, long high) const
{
    const auto text = value(name);
    if (!text)
        return fallback;
    const auto parsed = parseNumber(*text);
    // The value is judged, not the spelling: 1e3 passes as 1000 and 2.5 is refused.
    if (!parsed || *parsed != std::floor(*parsed))
        throw ToolError("--" + name + ": '" + *text + "' is not a whole number");
    if (*parsed < static_cast<double>(low) || *parsed > static_cast<double>(high))
        throw ToolError("--" + name + ": " + *text + " is outside " + shortText(low) + " to " +
                        shortText(high));
    return static_cast<long>(*parsed);
}

}  // namespace ombrel::tool
