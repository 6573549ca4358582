/// @file pause_beeper.h
/// @brief The reminder tone while motion is paused: 587 Hz for 200 ms on pausing, then again
/// every 5 s (measured from the end of the previous tone) until motion resumes, which is
/// confirmed by one 987 Hz tone.
#pragma once

#include <atomic>
#include <thread>

namespace core {

/// Where tones go. Play returns once the tone has ended (or, silent, once its length passed).
class ToneSink {
  public:
    virtual ~ToneSink() = default;
    virtual void Play(unsigned frequencyHz, unsigned durationMs) = 0;
};

/// Plays the pause tones on a worker thread, so the window never waits for a tone. Time is
/// read through the platform's injectable clock.
class PauseBeeper {
  public:
    static constexpr unsigned kPauseHz = 587;
    static constexpr unsigned kResumeHz = 987;
    static constexpr unsigned kToneMs = 200;
    static constexpr unsigned kPeriodMs = 5000;

    /// `sink` is not owned and must outlive the beeper.
    explicit PauseBeeper(ToneSink& sink) : sink_(sink) {}
    ~PauseBeeper();
    PauseBeeper(const PauseBeeper&) = delete;
    PauseBeeper& operator=(const PauseBeeper&) = delete;

    /// Pausing starts the tones; resuming stops them (waiting for a tone in progress, at most
    /// its 200 ms) and plays the resume tone. Repeating the current state does nothing.
    void SetPaused(bool paused);
    bool paused() const { return paused_; }

  private:
    void PausedLoop();
    void StopWorker();

    ToneSink& sink_;
    bool paused_ = false;
    std::atomic<bool> stop_{false};
    std::thread worker_;
};

}  // namespace core
