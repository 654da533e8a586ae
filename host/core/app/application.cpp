#include "core/app/application.hpp"

#include <csignal>
#include <cstdio>
#include <exception>

#include <glib-unix.h>
#include <unistd.h>

#include "core/app/app_config.hpp"
#include "core/app/bridge_operations.hpp"
#include "core/app/permissions.hpp"
#include "core/app/remote_control.hpp"
#include "core/app/settings_effects.hpp"
#include "core/app/system_manager.hpp"
#include "core/app/tray.hpp"
#include "core/app/window_icon.hpp"
#include "core/base/clock.hpp"
#include "core/base/log.hpp"
#include "core/history/history_file.hpp"
#include "core/history/history_log.hpp"
#include "core/model/break_store.hpp"
#include "core/model/key_value_store.hpp"
#include "core/model/settings_store.hpp"
#include "core/model/store_service.hpp"
#include "core/scheduler/scheduler.hpp"
#include "core/system/time_zones.hpp"
#include "core/sound/synth_audio_service.hpp"
#include "core/system/display_watch.hpp"
#include "core/system/platform.hpp"
#include "core/windows/window_manager.hpp"
#include "core/base/translation.hpp"

namespace calmora::app {
namespace {

std::optional<system::TrayImage> tray_image() {
    auto icon = default_window_icon();
    if (!icon) return std::nullopt;
    return system::TrayImage{icon->width, icon->height, icon->rgba};
}

}  // namespace

// Members are declared in start order, so they are built in it and torn down in reverse.
struct Application::Services {
    explicit Services(const Context& context)
        : platform(system::make_platform(
              {context.application_id, context.product_name, context.executable, context.window_icon.string()})),
          store(context.data_directory, timers),
          key_value_store(store),
          settings(key_value_store, system::system_timezone_name()),
          breaks(key_value_store),
          windows(context.window_server, router, timers),
          audio(settings, *platform.sound_output, *platform.notifier),
          scheduler({clock, timers, key_value_store, settings, breaks, windows, audio, *platform.notifier,
                     *platform.idle_time, *platform.calls, *platform.fullscreen}),
          history(context.data_directory.empty() ? std::filesystem::path()
                                                 : context.data_directory / history::history_file_name,
                  clock, [this] { return settings.typed().working_hours.timezone; }),
          tray(*platform.tray_icons, windows, settings, clock, tray_image(), context.icon_name),
          remote_control(scheduler, breaks, *platform.control_bus, [this] { show_main_window(); }),
          system_manager(settings, *platform.launch_at_login),
          settings_effects(settings, *platform.launch_at_login, tray) {}

    // The host's services come first, so everything that uses them goes before them.
    system::Platform platform;
    SystemClock clock;
    GlibTimerFactory timers;
    windows::BridgeRouter router{permission_table()};
    model::StoreService store;
    model::KeyValueStore key_value_store;
    model::SettingsStore settings;
    model::BreakStore breaks;
    windows::WindowManager windows;
    sound::SynthAudioService audio;
    scheduler::Scheduler scheduler;
    history::HistoryLog history;
    Tray tray;
    RemoteControl remote_control;
    SystemManager system_manager;
    SettingsEffects settings_effects;
    std::unique_ptr<Timer> main_window_revival;

    // What a second start, the launcher and the desktop's activation do.
    void show_main_window() {
        if (!windows.exists(main_window_label)) return;
        windows.show(main_window_label);
        windows.focus(main_window_label);
    }
};

Application::Application(Context context) : m_context(std::move(context)) {
    m_loop = g_main_loop_new(nullptr, FALSE);
    m_services = std::make_unique<Services>(m_context);
    Services& s = *m_services;

    register_bridge_operations(s.router, {[this] { request_quit(); }, *s.platform.idle_time, s.windows, s.store,
                                          s.settings, s.breaks, s.scheduler, s.audio, *s.platform.launch_at_login,
                                          *s.platform.opener, s.history, *s.platform.desktop_break_reminders});
    s.scheduler.outcomes.subscribe(
        [this](const history::BreakOutcome& outcome) { m_services->history.record(outcome); });

    s.settings.load();
    // The main window's start, with the settings as they are at this moment. Starting the
    // window server (most of the time to a visible window) now lets it load while the rest of
    // the core does; the page's first calls arrive long after the core is ready for them.
    const model::GlobalSettings settings = s.settings.typed();
    s.windows.create_window(main_window_label, m_context.main_window);
    if (!settings.start_minimized) s.windows.show(main_window_label);
    s.breaks.load();
    s.scheduler.init();
    // The scheduler's start and the main window's start both ask for the icon; the second ask
    // finds it made (or under way) and does nothing, so one call stands for both.
    s.tray.init_tray();
    s.system_manager.init();
    s.platform.sleep_monitor->sleeping.subscribe(
        [this](bool sleeping) { m_services->scheduler.system_sleep_changed(sleeping); });
    s.platform.session_lock->locked.subscribe(
        [this](bool locked) { m_services->scheduler.screen_lock_changed(locked); });
    // Reachable from outside once the schedule runs, so every call finds it started.
    s.platform.control_bus->serve(s.remote_control);
    s.platform.global_shortcuts->activated.subscribe(
        [this](const std::string& id) { m_services->remote_control.on_shortcut(id); });
    s.platform.global_shortcuts->offer(
        {{take_break_shortcut, "Take a Break Now"}, {pause_resume_shortcut, "Pause / Resume"}});

    s.main_window_revival = s.timers.make_timer();
    s.windows.window_events.subscribe([this](const windows::WindowEvent& event) {
        Services& services = *m_services;
        if (event.kind == windows::WindowEventKind::close_requested) {
            // The tray hides its own window.
            if (event.label == tray_window_label) return;
            if (event.label != main_window_label) {
                services.windows.close(event.label);
                return;
            }
            // The rule reads the settings as they are now, not as they were at start.
            if (services.settings.typed().show_system_tray_icon) {
                services.windows.hide(main_window_label);
                if (!services.tray.icon_shown()) tell_still_running();
            } else {
                request_quit();
            }
        } else if (event.kind == windows::WindowEventKind::destroyed && event.label == main_window_label) {
            // The main window only goes away with the window server. It exists for the whole
            // run, so it is made again at once, and shown again a moment later: the delay keeps
            // a window server that cannot start from being retried in a tight loop.
            services.windows.create_window(main_window_label, m_context.main_window);
            services.main_window_revival->start_once(std::chrono::seconds(1),
                                                     [this] { m_services->windows.show(main_window_label); });
        }
    });
}

Application::~Application() {
    m_services.reset();
    if (m_loop) g_main_loop_unref(m_loop);
}

void Application::tell_still_running() {
    // Without a tray on the desktop a hidden main window would leave no trace of the running
    // program: say once per run how to get it back (a second start shows the main window).
    if (m_told_still_running) return;
    m_told_still_running = true;
    m_services->platform.notifier->notify(
        product_name, _("Calmora keeps running in the background. Start Calmora again to open its window."));
}

void Application::request_quit() {
    // Ending the loop from an idle callback lets the current call be answered first.
    g_idle_add(
        [](gpointer loop) {
            g_main_loop_quit(static_cast<GMainLoop*>(loop));
            return G_SOURCE_REMOVE;
        },
        m_loop);
}

void Application::on_handover(const system::Handover&) { m_services->show_main_window(); }

void Application::on_display_lost() {
    log::info("the display has gone; Calmora saves its data and ends");
    Services& s = *m_services;
    s.windows.shut_down();
    s.store.save_all();
    std::fflush(stderr);
    // Nothing else may touch the display now: no teardown, no loop.
    _exit(0);
}

int Application::run() {
    Services& s = *m_services;
    auto quit_on_signal = +[](gpointer data) -> gboolean {
        static_cast<Application*>(data)->request_quit();
        return G_SOURCE_CONTINUE;
    };
    const guint term_source = g_unix_signal_add(SIGTERM, quit_on_signal, this);
    const guint interrupt_source = g_unix_signal_add(SIGINT, quit_on_signal, this);
    const guint hangup_source = g_unix_signal_add(SIGHUP, quit_on_signal, this);

    reconcile_launch_at_login(s.settings.typed().launch_at_startup, *s.platform.launch_at_login);

    g_main_loop_run(m_loop);

    g_source_remove(term_source);
    g_source_remove(interrupt_source);
    g_source_remove(hangup_source);
    s.windows.shut_down();
    s.store.save_all();
    return 0;
}

int run(int argc, char** argv) {
    system::Handover own;
    for (int i = 1; i < argc; ++i) own.arguments.emplace_back(argv[i]);
    if (char* cwd = g_get_current_dir()) {
        own.working_directory = cwd;
        g_free(cwd);
    }

    system::SingleInstance instance(application_id);
    if (instance.acquire(own) == system::SingleInstance::Outcome::handed_over) return 0;

    auto context = build_context_on_large_stack();
    if (!context) {
        std::fprintf(stderr, "%s\n", context.error().c_str());
        return 101;
    }
    // Without a display or the window server no window can ever be shown: say so once and end,
    // rather than try again every second for ever.
    if (access(context->window_server.c_str(), X_OK) != 0) {
        std::fprintf(stderr, "calmora cannot start: the window server %s is missing\n", context->window_server.c_str());
        return 101;
    }
    auto display = system::DisplayWatch::open();
    if (!display) {
        std::fprintf(stderr, "calmora cannot start: no display can be opened (%s)\n", display.error().c_str());
        return 101;
    }
    log::debug("watching the " + (*display)->name());

    try {
        Application application(std::move(*context));
        instance.on_handover = [&application](const system::Handover& handover) { application.on_handover(handover); };
        (*display)->on_lost = [&application] { application.on_display_lost(); };
        const int code = application.run();
        (*display)->on_lost = nullptr;
        instance.on_handover = nullptr;
        return code;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "error while running the application: %s\n", error.what());
        return 101;
    }
}

}  // namespace calmora::app
