#include "platform/sound.h"

#include <alsa/asoundlib.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <numbers>
#include <vector>

#include "platform/thread.h"

namespace platform {

namespace {

constexpr unsigned kRate = 48000;
// A quarter of full scale: audible without being harsh on small speakers.
constexpr double kAmplitude = 0.25 * 32767.0;
// Short fades at both ends avoid the click of a tone that starts or stops mid-wave.
constexpr unsigned kFadeFrames = kRate / 200;

std::atomic<bool> g_reportedSilence{false};

void ReportSilenceOnce(const char* why) {
    if (!g_reportedSilence.exchange(true))
        std::fprintf(stderr, "sound: no usable sound device (%s); beeps are silent\n", why);
}

std::vector<int16_t> Tone(unsigned frequencyHz, unsigned frames) {
    std::vector<int16_t> samples(frames);
    const double step = 2.0 * std::numbers::pi * frequencyHz / kRate;
    for (unsigned i = 0; i < frames; ++i) {
        double gain = 1.0;
        if (i < kFadeFrames)
            gain = static_cast<double>(i) / kFadeFrames;
        else if (frames - i < kFadeFrames)
            gain = static_cast<double>(frames - i) / kFadeFrames;
        samples[i] = static_cast<int16_t>(kAmplitude * gain * std::sin(step * i));
    }
    return samples;
}

// Owns one open playback handle.
class Pcm {
  public:
    ~Pcm() {
        if (pcm_ != nullptr)
            snd_pcm_close(pcm_);
    }
    int Open() {
        // Opened non-blocking so a device held by another program fails at once instead of
        // hanging; writes then block as usual.
        int rc = snd_pcm_open(&pcm_, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
        if (rc < 0) {
            pcm_ = nullptr;
            return rc;
        }
        rc = snd_pcm_nonblock(pcm_, 0);
        if (rc < 0)
            return rc;
        return snd_pcm_set_params(pcm_, SND_PCM_FORMAT_S16_LE, SND_PCM_ACCESS_RW_INTERLEAVED, 1,
                                  kRate, 1, 100000);
    }
    snd_pcm_t* get() const { return pcm_; }

  private:
    snd_pcm_t* pcm_ = nullptr;
};

// ALSA reports a missing device through its error handler as well as the result; the result
// is all this code needs, so the library's own message is kept off stderr.
void QuietAlsaErrors(const char*, int, const char*, int, const char*, ...) {}

}  // namespace

bool Beep(unsigned frequencyHz, unsigned durationMs) {
    static const bool quiet = [] {
        snd_lib_error_set_handler(QuietAlsaErrors);
        return true;
    }();
    (void)quiet;
    const unsigned frames = kRate / 1000 * durationMs;
    if (frequencyHz == 0 || frames == 0) {
        SleepMs(static_cast<int>(durationMs));
        return false;
    }
    Pcm pcm;
    const int rc = pcm.Open();
    if (rc < 0) {
        ReportSilenceOnce(snd_strerror(rc));
        SleepMs(static_cast<int>(durationMs));
        return false;
    }
    const std::vector<int16_t> samples = Tone(frequencyHz, frames);
    snd_pcm_uframes_t done = 0;
    while (done < frames) {
        snd_pcm_sframes_t n = snd_pcm_writei(pcm.get(), samples.data() + done, frames - done);
        if (n < 0)
            n = snd_pcm_recover(pcm.get(), static_cast<int>(n), 1);
        if (n < 0) {
            ReportSilenceOnce(snd_strerror(static_cast<int>(n)));
            SleepMs(static_cast<int>(durationMs));
            return false;
        }
        done += static_cast<snd_pcm_uframes_t>(n);
    }
    snd_pcm_drain(pcm.get());
    return true;
}

}  // namespace platform
