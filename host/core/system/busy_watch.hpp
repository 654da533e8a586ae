#pragma once
// Something a break should not interrupt: a call (another program records from a microphone) or
// full-screen work (the focused window is full screen). Watching may cost a connection and its
// wake-ups, so it happens only while asked for, in the minutes before a break is due.

namespace calmora::system {

class BusyWatch {
public:
    virtual ~BusyWatch() = default;
    // Starts or stops watching; stopping frees what watching held.
    virtual void set_watching(bool watching) = 0;
    // While watching: whether the person is busy now, as last seen. Not watching: false.
    virtual bool busy() const = 0;
};

// Where the desktop cannot tell: never busy.
class NeverBusy final : public BusyWatch {
public:
    void set_watching(bool) override {}
    bool busy() const override { return false; }
};

}  // namespace calmora::system
