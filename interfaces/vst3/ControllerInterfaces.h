/*
 * Declares the abstract classes that host and plug-in call across the module's border. A call
 * finds its method by position in the virtual table, so the order and signatures of the virtual
 * methods are part of the binary interface. Each side gets an interface by passing its iid to
 * queryInterface. The protected destructors keep callers from deleting through an interface
 * pointer; a reference is given back with release.
 */
#pragma once

// The edit controller and what the host lends it: its handler for edits and
// the host application's context. IConnectionPoint only by its ID (the
// plug-in answers that it has none).

#include <cstddef>

#include "interfaces/vst3/InterfaceBasics.h"

namespace ombrel::vst3 {

struct ParameterInfo {
    enum Flags : std::int32_t {
        kNoFlags = 0,
        kCanAutomate = 1,
        kIsReadOnly = 2,
        kIsWrapAround = 4,
        kIsList = 8,
        kIsHidden = 16,
        kIsProgramChange = 1 << 15,
        kIsBypass = 1 << 16,
    };
    ParamID id;
    String128 title;
    String128 shortTitle;
    String128 units;
    // Otherwise one less than the number of states: 1 is a switch, and 2 gives the normalized
    // values 0, 0.5 and 1.
    std::int32_t stepCount;  // 0: continuous
    ParamValue defaultNormalizedValue;
    std::int32_t unitId;
    std::int32_t flags;
};

// The ID's 4 bytes, three texts of 256 and stepCount's 4 make 776, a multiple of 8, so the value
// needs no padding; 16 more bytes give 792.
static_assert(sizeof(ParameterInfo) == 792 && offsetof(ParameterInfo, defaultNormalizedValue) == 776);

class IComponentHandler : public FUnknown {
public:
    // Opens a gesture on one parameter; the performEdit calls follow and endEdit closes it, so
    // that the host can record them as one edit.
    virtual tresult beginEdit(ParamID id) = 0;
    virtual tresult performEdit(ParamID id, ParamValue valueNormalized) = 0;
    virtual tresult endEdit(ParamID id) = 0;
    virtual tresult restartComponent(std::int32_t flags) = 0;

    static constexpr Uid iid = uidOf(0x93A0BEA3, 0x0BD045DB, 0x8E890B0C, 0xC1E46AC6);

protected:
    ~IComponentHandler() = default;
};

class IPlugView;  // never made: the plug-in has no editor

class IEditController : public IPluginBase {
public:
    // Takes what the component's getState wrote, whereas setState and getState below are for the
    // controller's own state.
    virtual tresult setComponentState(IBStream* state) = 0;
    virtual tresult setState(IBStream* state) = 0;
    virtual tresult getState(IBStream* state) = 0;
    virtual std::int32_t getParameterCount() = 0;
    virtual tresult getParameterInfo(std::int32_t index, ParameterInfo* info) = 0;
    // The caller provides room for a String128, 128 units with the terminator.
    virtual tresult getParamStringByValue(ParamID id, ParamValue valueNormalized, char16* string) = 0;
    virtual tresult getParamValueByString(ParamID id, char16* string, ParamValue* valueNormalized) = 0;
    // Normalized values run from 0 to 1, plain ones over the parameter's own range.
    virtual ParamValue normalizedParamToPlain(ParamID id, ParamValue valueNormalized) = 0;
    virtual ParamValue plainParamToNormalized(ParamID id, ParamValue plainValue) = 0;
    virtual ParamValue getParamNormalized(ParamID id) = 0;
    virtual tresult setParamNormalized(ParamID id, ParamValue value) = 0;
    virtual tresult setComponentHandler(IComponentHandler* handler) = 0;
    virtual IPlugView* createView(const char* name) = 0;

    static constexpr Uid iid = uidOf(0xDCD7BBE3, 0x7742448D, 0xA874AACC, 0x979C759E);

protected:
    ~IEditController() = default;
};

class IHostApplication : public FUnknown {
public:
    virtual tresult getName(char16* name) = 0;
    virtual tresult createInstance(char* cid, char* iid, void** object) = 0;

    static constexpr Uid iid = uidOf(0x58E595CC, 0xDB2D4969, 0x8B6AAF8C, 0x36A664E5);

protected:
    ~IHostApplication() = default;
};

inline constexpr Uid kConnectionPointIid = uidOf(0x70A4156F, 0x6E6E4026, 0x989148BF, 0xAA60D8D1);

}  // namespace ombrel::vst3
