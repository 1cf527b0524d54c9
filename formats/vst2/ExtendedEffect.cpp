/*
 * Decodes the later opcodes of the interface into virtual operations and turns their answers into
 * the integers a host expects, mostly 1 for true and 0 for false. A call reaches this switch
 * first; what it does not list falls through to the base dispatcher, which answers 0 for numbers
 * it does not know either. Operands change meaning from row to row: value may be a number, a flag
 * or an address, and ptr a text to read, a buffer to fill or a structure.
 */
#include "formats/vst2/ExtendedEffect.h"

#include "interfaces/vst2/Opcodes.h"

namespace ombrel::vst2 {

// Either slot may be missing and is then skipped. The dispatcher drops the false and answers 0
// itself, so an override's result does not reach the host.
bool AudioEffectX::getSpeakerArrangement(void** input, void** output)
{
    if (input)
        *input = nullptr;
    if (output)
        *output = nullptr;
    return false;
}

std::intptr_t AudioEffectX::dispatcher(std::int32_t opcode, std::int32_t index,
                                       std::intptr_t value, void* ptr, float opt)
{
    const auto value32 = static_cast<std::int32_t>(value);
    char* text = static_cast<char*>(ptr);
    // A host that passes no buffer for a text still gets the row's answer;
    // the text goes to a scratch area instead of through a null address.
    char scratch[256];
    scratch[0] = '\0';
    // For output rows only. Rows that read a text, such as effString2Parameter and effCanDo, test
    // text itself, since an empty scratch area would pass for real input.
    char* textOut = text ? text : scratch;

    switch (opcode) {
    case effProcessEvents: return 0;
    case effCanBeAutomated: return canParameterBeAutomated(index) ? 1 : 0;
    case effString2Parameter: return text && string2parameter(index, text) ? 1 : 0;
    case effGetNumProgramCategories: return getNumCategories();
    case effGetProgramNameIndexed:
        // The operands are crossed: value carries the category and index the program, while the
        // operation takes the category first.
        return getProgramNameIndexed(value32, index, textOut) ? 1 : 0;
    case effCopyProgram: return copyProgram(index) ? 1 : 0;
    // The operation returns nothing, so the host is told 1 whatever an override does.
    case effConnectInput: inputConnected(index, value32 != 0); return 1;
    case effConnectOutput: outputConnected(index, value32 != 0); return 1;
    case effGetInputProperties: return ptr && getInputProperties(index, ptr) ? 1 : 0;
    case effGetOutputProperties: return ptr && getOutputProperties(index, ptr) ? 1 : 0;
    case effGetPlugCategory: return getPlugCategory();
    case effGetCurrentPosition:
    case effGetDestinationBuffer:
    case effOfflineNotify:
    case effOfflinePrepare:
    case effOfflineRun:
    case effProcessVarIo:
        return 0;
    case effSetSpeakerArrangement:
        // Here value is an address, so it is cast whole; value32 would lose the upper half of a
        // 64-bit pointer. effGetSpeakerArrangement below relies on the same.
        return setSpeakerArrangement(reinterpret_cast<void*>(value), ptr) ? 1 : 0;
    case effSetBlockSizeAndSampleRate: setBlockSizeAndSampleRate(value32, opt); return 1;
    case effSetBypass: return setBypass(value32 != 0) ? 1 : 0;
    case effGetEffectName: return getEffectName(textOut) ? 1 : 0;
    case effGetErrorText: return getErrorText(textOut) ? 1 : 0;
    case effGetVendorString: return getVendorString(textOut) ? 1 : 0;
    case effGetProductString: return getProductString(textOut) ? 1 : 0;
    case effGetVendorVersion: return getVendorVersion();
    case effVendorSpecific: return vendorSpecific(index, value, ptr, opt);
    case effCanDo: return text ? canDo(text) : 0;
    case effGetTailSize: return getGetTailSize();
    case effIdle:
    case effGetIcon:
    case effSetViewPosition:
        return 0;
    case effGetParameterProperties:
        return ptr && getParameterProperties(index, ptr) ? 1 : 0;
    // The answer is inverted: 1 means that no keys are required, so the default false of
    // keysRequired reaches the host as 1.
    case effKeysRequired: return keysRequired() ? 0 : 1;
    case effGetVstVersion: return getVstVersion();
    case effEditKeyDown:
    case effEditKeyUp:
    case effSetEditKnobMode:
    case effGetMidiProgramName:
        return 0;
    // The operation gets null in place of the host's ptr, so an override can return a program
    // number but has no structure to fill.
    case effGetCurrentMidiProgram: return getCurrentMidiProgram(index, nullptr);
    case effGetMidiProgramCategory:
    case effHasMidiProgramsChanged:
    case effGetMidiKeyName:
        return 0;
    case effBeginSetProgram: return beginSetProgram() ? 1 : 0;
    case effEndSetProgram: return endSetProgram() ? 1 : 0;
    case effGetSpeakerArrangement:
        getSpeakerArrangement(reinterpret_cast<void**>(value), static_cast<void**>(ptr));
        return 0;
    case effShellGetNextPlugin: return 0;
    case effStartProcess: return startProcess();
    case effStopProcess: return stopProcess();
    case effSetTotalSampleToProcess: return setTotalSampleToProcess(value32);
    case effSetPanLaw: return setPanLaw(value32, opt) ? 1 : 0;
    case effBeginLoadBank:
    case effBeginLoadProgram:
        return 0;
    default:
        // Calls the base version by name; a plain dispatcher call would be virtual and come
        // straight back here without end.
        return AudioEffect::dispatcher(opcode, index, value, ptr, opt);
    }
}

}  // namespace ombrel::vst2
