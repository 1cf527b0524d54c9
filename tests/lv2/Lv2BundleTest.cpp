// Reads the built bundle's Turtle with lilv, as LV2 hosts do, and holds what
// it declares to the facts of effect/Identity.h, to the port indices of the
// LV2 wrapper and to the module it is built with.
#include <gtest/gtest.h>

#include <lilv/lilv.h>

#include <cstdint>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "effect/Identity.h"

namespace effect = ombrel::effect;

namespace {

// The four constants ending in # or / are vocabulary prefixes: a test appends a term to form the
// full URI, as in kLv2 plus "minorVersion". kComment is a complete property URI and is passed as
// it is.
constexpr char kLv2[] = "http://lv2plug.in/ns/lv2core#";
constexpr char kUnits[] = "http://lv2plug.in/ns/extensions/units#";
constexpr char kDoap[] = "http://usefulinc.com/ns/doap#";
constexpr char kFoaf[] = "http://xmlns.com/foaf/0.1/";
constexpr char kComment[] = "http://www.w3.org/2000/01/rdf-schema#comment";

// Loads the bundle once for the whole suite and shares the world and the plug-in among the tests,
// which only query them. GoogleTest builds a new fixture object for each test, so the nodes vector
// starts empty each time while the static members carry over.
class Lv2Bundle : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        world = lilv_world_new();
        // lilv expects a bundle's URI to end in a slash, hence the "/" appended to the directory.
        LilvNode* bundle = lilv_new_file_uri(world, nullptr, OMBREL_LV2_BUNDLE "/");
        lilv_world_load_bundle(world, bundle);
        lilv_node_free(bundle);
        LilvNode* uri = lilv_new_uri(world, OMBREL_LV2_URI);
        // The plug-in belongs to the world: it is not freed by itself and is valid only until
        // lilv_world_free.
        plugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world), uri);
        lilv_node_free(uri);
        // lilv reads the plug-in's data file at the first query made through
        // the plug-in; the world's queries below need it read already.
        if (plugin)
            verified = lilv_plugin_verify(plugin);
    }
    static void TearDownTestSuite() { lilv_world_free(world); }

    // A fatal failure here makes GoogleTest skip the test's body, so the tests use plugin without
    // checking it for null. TearDown still runs.
    void SetUp() override
    {
        ASSERT_NE(plugin, nullptr) << "no plug-in " OMBREL_LV2_URI " in " OMBREL_LV2_BUNDLE;
        ASSERT_TRUE(verified) << "lilv finds the plug-in's data incomplete";
    }

    // A node that lives until the end of the test.
    LilvNode* uri(const std::string& text)
    {
        // The vector owns the node; callers must not free it, nor pass it to taken(), or TearDown
        // would free it a second time.
        nodes.push_back(lilv_new_uri(world, text.c_str()));
        return nodes.back();
    }
    void TearDown() override
    {
        for (LilvNode* node : nodes)
            lilv_node_free(node);
    }

    // The plug-in's one value of the property, as text.
    std::string value(const LilvNode* subject, const std::string& property)
    {
        // The null object is the wildcard: lilv returns a new node for the value that matches, or
        // null. A missing property then reads "(none)", so the comparison fails with a readable
        // message instead of building a string from null. Numbers come back as text too: a
        // declared 2 gives "2", which is why the tests compare versions with std::to_string.
        LilvNode* node = lilv_world_get(world, subject, uri(property), nullptr);
        const std::string text = node ? lilv_node_as_string(node) : "(none)";
        lilv_node_free(node);
        return text;
    }

    static inline LilvWorld* world = nullptr;
    static inline const LilvPlugin* plugin = nullptr;
    static inline bool verified = false;
    std::vector<LilvNode*> nodes;
};

// Takes ownership of the node and returns its text, copied before the node is freed. It is for
// lilv calls that return a new node, such as lilv_plugin_get_name; a node lilv keeps, such as the
// one from lilv_plugin_get_uri, must not be passed.
std::string taken(LilvNode* node)
{
    const std::string text = node ? lilv_node_as_string(node) : "(none)";
    lilv_node_free(node);
    return text;
}

}  // namespace

TEST_F(Lv2Bundle, DeclaresTheIdentityOfTheCore)
{
    const LilvNode* self = lilv_plugin_get_uri(plugin);
    EXPECT_EQ(taken(lilv_plugin_get_name(plugin)), effect::kEffectName);
    EXPECT_EQ(taken(lilv_plugin_get_author_name(plugin)), effect::kMakerName);
    EXPECT_EQ(taken(lilv_plugin_get_author_homepage(plugin)), effect::kMakerHomepage);
    EXPECT_TRUE(lilv_world_ask(world, self, uri("http://www.w3.org/1999/02/22-rdf-syntax-ns#type"),
                               uri(std::string(kLv2) + "AllpassPlugin")));

    // LV2 tools call an odd minor version, or 0, unstable.
    EXPECT_EQ(value(self, std::string(kLv2) + "minorVersion"), std::to_string(OMBREL_LV2_MINOR_VERSION));
    EXPECT_EQ(value(self, std::string(kLv2) + "microVersion"), std::to_string(OMBREL_LV2_MICRO_VERSION));
    static_assert(OMBREL_LV2_MINOR_VERSION > 0 && OMBREL_LV2_MINOR_VERSION % 2 == 0);
    // The mapping keeps the LV2 minor version even and above 0 for each core minor version from 0
    // up: 0 gives 2, 1 gives 4, 2 gives 6. The check is made at compile time, so a mismatch stops
    // the build.
    static_assert(OMBREL_LV2_MINOR_VERSION == 2 * effect::kVersionMinor + 2);
    static_assert(OMBREL_LV2_MICRO_VERSION == effect::kVersionMicro);

    // The binary the manifest names is the module this build makes.
    const LilvNode* library = lilv_plugin_get_library_uri(plugin);
    ASSERT_NE(library, nullptr);
    char* path = lilv_file_uri_parse(lilv_node_as_uri(library), nullptr);
    // Compares the files themselves, not the spelling of their paths, so a symbolic link to the
    // module or a path written differently still matches.
    EXPECT_TRUE(std::filesystem::equivalent(path, OMBREL_LV2_MODULE_PATH)) << path;
    lilv_free(path);
}

// What a linter asks of a plug-in to be shown and shared: the licence, a
// maintainer who can be reached, and a description of it and of each port.
TEST_F(Lv2Bundle, DeclaresItsLicenceMaintainerAndDescriptions)
{
    const LilvNode* self = lilv_plugin_get_uri(plugin);
    EXPECT_EQ(value(self, std::string(kDoap) + "license"), OMBREL_LICENSE_URI);
    EXPECT_EQ(value(self, std::string(kDoap) + "shortdesc"), effect::kEffectSummary);
    EXPECT_EQ(value(self, kComment), OMBREL_EFFECT_DESCRIPTION);

    EXPECT_EQ(taken(lilv_plugin_get_author_email(plugin)), "mailto:" OMBREL_MAKER_EMAIL);
    // The maintainer is the project's.
    LilvNode* project = lilv_plugin_get_project(plugin);
    ASSERT_NE(project, nullptr);
    // The result is a node of its own, so the project can be freed straight after the query while
    // the maintainer serves as subject for the three lookups below.
    LilvNode* maintainer = lilv_world_get(world, project, uri(std::string(kDoap) + "maintainer"), nullptr);
    lilv_node_free(project);
    ASSERT_NE(maintainer, nullptr);
    EXPECT_EQ(value(maintainer, std::string(kFoaf) + "name"), effect::kMakerName);
    EXPECT_EQ(value(maintainer, std::string(kFoaf) + "mbox"), "mailto:" OMBREL_MAKER_EMAIL);
    EXPECT_EQ(value(maintainer, std::string(kFoaf) + "homepage"), effect::kMakerHomepage);
    lilv_node_free(maintainer);

    // In port index order: the gain, both inputs, both outputs. The count is asserted first, so
    // that the loop asks for no index the plug-in lacks.
    const char* const comments[] = {OMBREL_PARAMETER_DESCRIPTION, OMBREL_INPUT_DESCRIPTION, OMBREL_INPUT_DESCRIPTION,
                                    OMBREL_OUTPUT_DESCRIPTION, OMBREL_OUTPUT_DESCRIPTION};
    ASSERT_EQ(lilv_plugin_get_num_ports(plugin), std::size(comments));
    for (std::uint32_t index = 0; index < std::size(comments); ++index) {
        SCOPED_TRACE(index);
        const LilvPort* port = lilv_plugin_get_port_by_index(plugin, index);
        LilvNodes* texts = lilv_port_get_value(plugin, port, uri(kComment));
        // Exactly one comment per port: none would leave no first node to read, and a second would
        // make the one compared arbitrary.
        ASSERT_EQ(lilv_nodes_size(texts), 1u);
        EXPECT_STREQ(lilv_node_as_string(lilv_nodes_get_first(texts)), comments[index]);
        lilv_nodes_free(texts);
    }
}

TEST_F(Lv2Bundle, AsksForNoFeatureAndReportsNoLatency)
{
    LilvNodes* required = lilv_plugin_get_required_features(plugin);
    EXPECT_EQ(lilv_nodes_size(required), 0u);
    lilv_nodes_free(required);
    LilvNodes* optional = lilv_plugin_get_optional_features(plugin);
    // One feature in all, and the next check names it; together they rule out any other optional
    // feature.
    EXPECT_EQ(lilv_nodes_size(optional), 1u);
    EXPECT_TRUE(lilv_nodes_contains(optional, uri(std::string(kLv2) + "hardRTCapable")));
    lilv_nodes_free(optional);
    EXPECT_FALSE(lilv_plugin_has_latency(plugin));
}

// The indices are those the wrapper reads its ports by; the gain's name,
// default and range are the parameter's.
TEST_F(Lv2Bundle, PortsAreTheChannelsAndTheGain)
{
    LilvNode* input = uri(std::string(kLv2) + "InputPort");
    LilvNode* output = uri(std::string(kLv2) + "OutputPort");
    LilvNode* audio = uri(std::string(kLv2) + "AudioPort");
    LilvNode* control = uri(std::string(kLv2) + "ControlPort");
    ASSERT_EQ(lilv_plugin_get_num_ports(plugin), 1u + effect::kNumInputs + effect::kNumOutputs);
    // A port is counted only if it has all the classes listed; the closing nullptr ends the
    // variable argument list and must stay.
    EXPECT_EQ(lilv_plugin_get_num_ports_of_class(plugin, audio, input, nullptr),
              static_cast<std::uint32_t>(effect::kNumInputs));
    EXPECT_EQ(lilv_plugin_get_num_ports_of_class(plugin, audio, output, nullptr),
              static_cast<std::uint32_t>(effect::kNumOutputs));
    EXPECT_EQ(lilv_plugin_get_num_ports_of_class(plugin, control, nullptr), 1u);

    // An entry's position is its port index, so out_1 must be port 3. Reordering the rows changes
    // what is tested.
    const struct {
        const char* symbol;
        LilvNode* direction;
        LilvNode* type;
    } ports[] = {
        {"gain", input, control}, {"in_1", input, audio},   {"in_2", input, audio},
        {"out_1", output, audio}, {"out_2", output, audio},
    };
    for (std::uint32_t index = 0; index < std::size(ports); ++index) {
        SCOPED_TRACE(ports[index].symbol);
        const LilvPort* port = lilv_plugin_get_port_by_index(plugin, index);
        ASSERT_NE(port, nullptr);
        EXPECT_STREQ(lilv_node_as_string(lilv_port_get_symbol(plugin, port)), ports[index].symbol);
        EXPECT_TRUE(lilv_port_is_a(plugin, port, ports[index].direction));
        EXPECT_TRUE(lilv_port_is_a(plugin, port, ports[index].type));
    }

    const LilvPort* gain = lilv_plugin_get_port_by_index(plugin, 0);
    EXPECT_EQ(taken(lilv_port_get_name(plugin, gain)), effect::kParameterName);
    LilvNode *defaultValue = nullptr, *minimum = nullptr, *maximum = nullptr;
    lilv_port_get_range(plugin, gain, &defaultValue, &minimum, &maximum);
    // lilv leaves a bound null when the Turtle does not declare it; stopping here keeps the
    // conversions below from reading a null node.
    ASSERT_TRUE(defaultValue && minimum && maximum);
    EXPECT_EQ(lilv_node_as_float(defaultValue), effect::kParameterDefault);
    EXPECT_EQ(lilv_node_as_float(minimum), effect::kParameterMinimum);
    EXPECT_EQ(lilv_node_as_float(maximum), effect::kParameterMaximum);
    // The three range nodes are the caller's to free, unlike the port itself, which belongs to the
    // plug-in.
    lilv_node_free(defaultValue);
    lilv_node_free(minimum);
    lilv_node_free(maximum);
    LilvNodes* units = lilv_port_get_value(plugin, gain, uri(std::string(kUnits) + "unit"));
    EXPECT_EQ(lilv_nodes_size(units), 1u);
    EXPECT_TRUE(lilv_nodes_contains(units, uri(std::string(kUnits) + "coef")));
    lilv_nodes_free(units);
}
