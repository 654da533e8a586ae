/*
 * Runs SynthAudioService against a fake sound output and a fake notifier and judges it by what
 * reaches them. A call to play_sound reads the settings, then either renders samples for the
 * output or posts a notice, and a failure passed to the completion callback ends up as a logged
 * warning. The number of samples tells chime from digital, and the peak tells the volume. Settings
 * come from a plain struct in most tests and from a real SettingsStore in one; the last test
 * enters through the bridge router instead of calling the service.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/app/permissions.hpp"
#include "core/base/clock.hpp"
#include "core/base/log.hpp"
#include "core/model/key_value_store.hpp"
#include "core/model/settings_store.hpp"
#include "core/model/store_service.hpp"
#include "core/sound/sound_operations.hpp"
#include "core/sound/synth_audio_service.hpp"
#include "core/windows/bridge_router.hpp"
#include "test_support.hpp"

using calmora::Error;
using calmora::Result;
using calmora::Status;
using calmora::model::GlobalSettings;
using calmora::sound::SynthAudioService;

namespace {

constexpr int rate = 48000;
// The length identifies the sound: 2.5 s at 48000 samples per second are 120000 for the chime, and
// 0.35 s are 16800 for the digital tone.
constexpr std::size_t chime_samples = 120000;
constexpr std::size_t digital_samples = 16800;

// Records the samples and answers before play returns, so a test can check the outcome right after
// play_sound. A buffer is recorded even when the answer is a failure.
class FakeOutput final : public calmora::system::SoundOutput {
public:
    int sample_rate() const override { return rate; }
    void play(std::vector<float> samples, std::function<void(Status)> done) override {
        played.push_back(std::move(samples));
        if (done) done(failure.empty() ? calmora::ok_status() : Status(Error{failure}));
    }
    std::vector<std::vector<float>> played;
    // Empty means that playing succeeds; other text becomes the error handed to the callback.
    std::string failure;
};

// Answers at once like FakeOutput, and joins title and body with a bar so that one string
// comparison covers both.
class FakeNotifier final : public calmora::system::Notifier {
public:
    void notify(const std::string& title, const std::string& body, std::function<void(Status)> done) override {
        posted.push_back(title + "|" + body);
        if (done) done(failure.empty() ? calmora::ok_status() : Status(Error{failure}));
    }
    std::vector<std::string> posted;
    std::string failure;
};

// Members are built in the order they are declared, so service has to stay last: it works with the
// output and notifier above it. The lambda holds this and returns a copy of the current settings,
// so a test may change them between calls, but a Fixture must not be copied or moved.
struct Fixture {
    Fixture() : service([this] { return settings; }, output, notifier) {}
    GlobalSettings settings;
    FakeOutput output;
    FakeNotifier notifier;
    SynthAudioService service;
};

// Largest magnitude of either sign; 0 for an empty buffer.
float peak(const std::vector<float>& samples) {
    float largest = 0.0f;
    for (float sample : samples) largest = std::max(largest, std::abs(sample));
    return largest;
}

// Collects warnings while it lives. The sink is shared by the whole program and holds this, so the
// destructor has to clear it. It clears rather than restores, so two captures must not overlap.
struct LogCapture {
    LogCapture() {
        calmora::log::set_sink([this](calmora::log::Level level, const std::string& text) {
            if (level == calmora::log::Level::warning) warnings.push_back(text);
        });
    }
    ~LogCapture() { calmora::log::set_sink({}); }
    std::vector<std::string> warnings;
};

}  // namespace

TEST(AudioService, SettingsChooseTheSound) {
    enum class Heard { nothing, chime, digital, notification };
    struct Case {
        bool enabled;
        std::string type;
        Heard heard;
    };
    // The type is matched exactly: "Digital" with a capital, an unknown name and an empty one all
    // fall back to the chime. Switched off, no type is heard.
    const std::vector<Case> cases = {
        {true, "chime", Heard::chime},    {true, "digital", Heard::digital},  {true, "system", Heard::notification},
        {true, "", Heard::chime},         {true, "Digital", Heard::chime},    {true, "bell", Heard::chime},
        {false, "chime", Heard::nothing}, {false, "digital", Heard::nothing}, {false, "system", Heard::nothing},
    };
    for (const auto& entry : cases) {
        // A new fixture for each case starts with empty recordings, so the counts below belong to
        // this case alone.
        Fixture fixture;
        fixture.settings.sound_enabled = entry.enabled;
        fixture.settings.sound_type = entry.type;
        fixture.service.play_sound();

        const std::string label = std::string(entry.enabled ? "on " : "off ") + entry.type;
        const auto& played = fixture.output.played;
        switch (entry.heard) {
            case Heard::nothing:
                EXPECT_TRUE(played.empty()) << label;
                EXPECT_TRUE(fixture.notifier.posted.empty()) << label;
                break;
            case Heard::chime:
            case Heard::digital:
                // Has to stop the test on failure, since the next line reads played[0].
                ASSERT_EQ(played.size(), 1u) << label;
                EXPECT_EQ(played[0].size(), entry.heard == Heard::chime ? chime_samples : digital_samples) << label;
                EXPECT_TRUE(fixture.notifier.posted.empty()) << label;
                break;
            case Heard::notification:
                EXPECT_TRUE(played.empty()) << label;
                EXPECT_EQ(fixture.notifier.posted, std::vector<std::string>{"Calmora|Time for a break!"}) << label;
                break;
        }
    }
}

TEST(AudioService, SettingsAreReadAtEachCall) {
    Fixture fixture;
    fixture.settings.sound_type = "digital";
    fixture.service.play_sound();
    fixture.settings.sound_type = "system";
    fixture.service.play_sound();
    fixture.service.play_sound();
    fixture.settings.sound_volume = 100;
    fixture.settings.sound_type = "chime";
    fixture.service.play_sound();

    // Five calls leave two buffers, because the "system" ones go to the notifier.
    ASSERT_EQ(fixture.output.played.size(), 2u);
    EXPECT_EQ(fixture.output.played[0].size(), digital_samples);
    // At volume 100 the chime peaks at 0.5. The tolerance is there because a sample need not fall
    // exactly on the crest of the sine.
    EXPECT_NEAR(peak(fixture.output.played[1]), 0.5f, 0.005f);
    // Every "system" sound posts the same notice again.
    EXPECT_EQ(fixture.notifier.posted.size(), 2u);
}

TEST(AudioService, FollowsTheSettingsStore) {
    // Declared in order of dependence. Destruction runs in reverse, so the service goes before the
    // settings it reads, and the directory goes last.
    const calmora::testing::TemporaryDirectory directory("calmora-sound");
    calmora::GlibTimerFactory timers;
    calmora::model::StoreService stores(directory.path(), timers);
    calmora::model::KeyValueStore values(stores);
    calmora::model::SettingsStore settings(values, "UTC");
    settings.load();
    FakeOutput output;
    FakeNotifier notifier;
    SynthAudioService service(settings, output, notifier);

    service.play_sound();  // the defaults: chime at 50
    settings.update({{"soundType", "digital"}, {"soundVolume", 100}});
    service.play_sound();
    settings.update({{"soundType", 3}, {"soundVolume", "loud"}});  // wrong types read as the defaults
    service.play_sound();
    settings.update({{"soundEnabled", false}});
    service.play_sound();

    // Four calls, three sounds: the last came after sound was disabled.
    ASSERT_EQ(output.played.size(), 3u);
    EXPECT_EQ(output.played[0].size(), chime_samples);
    // The chime's full peak of 0.5 at volume 50 gives 0.25.
    EXPECT_NEAR(peak(output.played[0]), 0.25f, 0.003f);
    EXPECT_EQ(output.played[1].size(), digital_samples);
    EXPECT_NEAR(peak(output.played[1]), 0.2f, 1e-6f);
    EXPECT_EQ(output.played[2].size(), chime_samples);
    // Back at 0.25 and not 0.5: the unreadable volume became the default 50 instead of keeping the
    // earlier 100.
    EXPECT_NEAR(peak(output.played[2]), 0.25f, 0.003f);
    EXPECT_TRUE(notifier.posted.empty());
}

TEST(AudioService, VolumeScalesThePeak) {
    struct Case {
        std::int64_t volume;
        double factor;
    };
    // Stored values outside 0..100 are clamped.
    const std::vector<Case> cases = {{0, 0.0}, {50, 0.5}, {100, 1.0}, {-20, 0.0}, {150, 1.0}, {7, 0.07}};
    for (const auto& entry : cases) {
        Fixture fixture;
        fixture.settings.sound_volume = entry.volume;
        fixture.settings.sound_type = "digital";
        fixture.service.play_sound();
        fixture.settings.sound_type = "chime";
        fixture.service.play_sound();
        ASSERT_EQ(fixture.output.played.size(), 2u);

        // Volume 7 gives 0.2 * 0.07 = 0.014. At volume 0 the product is 0, but the fade still ends
        // at 0.001, which is then the peak.
        const double digital_peak = std::max(0.2 * entry.factor, 0.001);  // the fade's floor stays
        const double chime_peak = std::max(0.5 * entry.factor, 0.001);
        EXPECT_NEAR(peak(fixture.output.played[0]), digital_peak, 1e-6) << "volume " << entry.volume;
        // The margin is relative, 1 percent of the expected peak, so it stays strict at low
        // volumes. The digital tone is a square wave with full magnitude in each sample and needs
        // no such margin.
        EXPECT_NEAR(peak(fixture.output.played[1]), chime_peak, chime_peak * 0.01) << "volume " << entry.volume;
    }
}

TEST(AudioService, FailuresAreWarnings) {
    struct Case {
        std::string type;
        std::string warning;
    };
    const std::vector<Case> cases = {
        {"chime", "[AudioService] Failed to play chime Connection refused"},
        {"digital", "[AudioService] Failed to play digital sound Connection refused"},
        {"system", "[AudioService] Failed to play system sound Connection refused"},
    };
    for (const auto& entry : cases) {
        // Declared before the fixture, so it still listens while the service is destroyed.
        LogCapture log;
        Fixture fixture;
        fixture.output.failure = "Connection refused";
        fixture.notifier.failure = "Connection refused";
        fixture.settings.sound_type = entry.type;
        fixture.service.play_sound();
        EXPECT_EQ(log.warnings, std::vector<std::string>{entry.warning});
    }

    // The captures of the loop are gone by now, so this one has the sink to itself. Successful
    // sounds must log no warning.
    LogCapture log;
    Fixture working;
    working.service.play_sound();
    working.settings.sound_type = "system";
    working.service.play_sound();
    EXPECT_TRUE(log.warnings.empty());
}

TEST(AudioService, PreviewFromAnyWindowPlaysAndAnswersNull) {
    Fixture fixture;
    calmora::windows::BridgeRouter router{calmora::app::permission_table()};
    calmora::sound::register_sound_operations(router, fixture.service);

    // The windows share one service, and the default settings play through the output, so three
    // previews leave three buffers.
    for (const char* label : {"main", "tray", "break_window_0"}) {
        std::vector<Result<nlohmann::json>> replies;
        router.dispatch({label, calmora::windows::page_origin}, "sound.preview", nullptr,
                        [&](Result<nlohmann::json> reply) { replies.push_back(std::move(reply)); });
        // Exactly one reply, already there when dispatch returns.
        ASSERT_EQ(replies.size(), 1u) << label;
        ASSERT_TRUE(replies[0].ok()) << label << ": " << replies[0].error();
        EXPECT_TRUE(replies[0]->is_null()) << label;
    }
    EXPECT_EQ(fixture.output.played.size(), 3u);
}
