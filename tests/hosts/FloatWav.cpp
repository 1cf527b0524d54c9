/*
 * Loads a whole file through libsndfile into one interleaved buffer, refusing other sample
 * encodings so that no conversion to float can hide a difference.
 */
#include "FloatWav.h"

#include <cstdio>

bool readFloatWav(const char* tool, const char* path, FloatWav& wav)
{
    SNDFILE* file = sf_open(path, SFM_READ, &wav.info);
    if (!file) {
        std::fprintf(stderr, "%s: cannot read %s: %s\n", tool, path, sf_strerror(nullptr));
        return false;
    }
    bool ok = (wav.info.format & SF_FORMAT_SUBMASK) == SF_FORMAT_FLOAT;
    if (!ok)
        std::fprintf(stderr, "%s: %s is not a 32-bit float file\n", tool, path);
    // A failure is carried in `ok` down to the one sf_close, so an opened file is closed either
    // way.
    if (ok) {
        wav.samples.resize(static_cast<std::size_t>(wav.info.frames * wav.info.channels));
        ok = sf_readf_float(file, wav.samples.data(), wav.info.frames) == wav.info.frames;
        if (!ok)
            std::fprintf(stderr, "%s: short read from %s\n", tool, path);
    }
    sf_close(file);
    return ok;
}
