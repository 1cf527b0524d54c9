/*
 * Evaluates an impulse response at any single frequency by summing its Fourier series directly,
 * which yields magnitude, phase and group delay in one pass. That sum knows the phase only within
 * one turn, so the constructor runs one FFT and stores an unwrapped phase curve. Each query reads
 * the curve just to choose the whole number of turns. After construction nothing changes.
 */
#include "tools/ombrel/FrequencyResponse.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

namespace ombrel::tool {

namespace {

// The grid is at least this many times finer than the response is long, so
// that the phase moves by well under half a turn from one bin to the next.
constexpr std::size_t kOversampling = 8;
constexpr std::size_t kMinGrid = std::size_t{1} << 16;
// The rotating phasor is recomputed exactly this often, against drift.
constexpr std::size_t kReseed = 1024;

std::vector<double> unwrappedGridPhase(const std::vector<double>& impulse)
{
    // A power of two: 10000 samples need 80000 points, so the grid grows from 65536 to 131072.
    std::size_t size = kMinGrid;
    while (size < kOversampling * impulse.size())
        size *= 2;
    std::vector<double> padded(size, 0.0);
    std::copy(impulse.begin(), impulse.end(), padded.begin());
    std::vector<fftw_complex> spectrum(size / 2 + 1);
    const fftw_plan plan =
        fftw_plan_dft_r2c_1d(static_cast<int>(size), padded.data(), spectrum.data(), FFTW_ESTIMATE);
    fftw_execute(plan);
    fftw_destroy_plan(plan);
    std::vector<double> phase(spectrum.size());
    double previous = 0.0;
    for (std::size_t k = 0; k < spectrum.size(); ++k) {
        const double wrapped =
            std::atan2(spectrum[k][1], spectrum[k][0]) / (2.0 * std::numbers::pi);
        // Adds the whole turns that bring this bin closest to the last: after -0.45, a wrapped
        // 0.48 becomes -0.52.
        phase[k] = k == 0 ? wrapped : wrapped + std::round(previous - wrapped);
        previous = phase[k];
    }
    return phase;
}

}  // namespace

FrequencyResponse::FrequencyResponse(std::vector<double> impulse, double sampleRate)
    : impulse_(std::move(impulse)),
      sampleRate_(sampleRate),
      gridPhase_(unwrappedGridPhase(impulse_))
{
}

double FrequencyResponse::unwrappedNear(double frequency) const
{
    const double position = std::clamp(frequency / (sampleRate_ / 2.0), 0.0, 1.0) *
                            static_cast<double>(gridPhase_.size() - 1);
    const auto below = static_cast<std::size_t>(position);
    if (below + 1 >= gridPhase_.size())
        return gridPhase_.back();
    const double fraction = position - static_cast<double>(below);
    return gridPhase_[below] + fraction * (gridPhase_[below + 1] - gridPhase_[below]);
}

FrequencyResponse::Point FrequencyResponse::at(double frequency) const
{
    const double omega = 2.0 * std::numbers::pi * frequency / sampleRate_;
    const std::complex<double> step = std::polar(1.0, -omega);
    std::complex<double> sum, weighted, phasor;
    for (std::size_t n = 0; n < impulse_.size(); ++n) {
        phasor =
            n % kReseed == 0 ? std::polar(1.0, -omega * static_cast<double>(n)) : phasor * step;
        sum += impulse_[n] * phasor;
        weighted += static_cast<double>(n) * impulse_[n] * phasor;
    }
    const double wrapped = std::arg(sum) / (2.0 * std::numbers::pi);
    // The fraction comes from the exact sum and the turns from the grid: 0.2 with a grid value of
    // -2.78 gives -2.8.
    const double phase = wrapped + std::round(unwrappedNear(frequency) - wrapped);
    // The real part of this ratio is the negative slope of the phase, found without differencing;
    // a pure delay of 3 samples gives 3.
    const double groupDelay = std::norm(sum) > 0.0 ? (weighted / sum).real() : 0.0;
    return {frequency, 20.0 * std::log10(std::abs(sum)), phase, groupDelay};
}

std::vector<double> FrequencyResponse::logFrequencies(double low, double high, int perOctave)
{
    std::vector<double> frequencies;
    for (int k = 0;; ++k) {
        // Needs a positive low and perOctave to climb. The small tolerance below stops rounding
        // from adding a near copy of high: 20 to 100 at one per octave gives 20, 40, 80, 100.
        const double f = low * std::exp2(static_cast<double>(k) / perOctave);
        if (f >= high * (1.0 - 1e-9))
            break;
        frequencies.push_back(f);
    }
    frequencies.push_back(high);
    return frequencies;
}

}  // namespace ombrel::tool
