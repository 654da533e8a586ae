// The XDG autostart entry: its Exec quoting, and registering, asking and removing in a folder.

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include <gio/gdesktopappinfo.h>
#include <glib.h>

#include "core/system/launch_at_login_xdg.hpp"
#include "test_support.hpp"

using calmora::system::autostart_entry_text;
using calmora::system::desktop_exec_argument;
using calmora::system::XdgAutostart;
using calmora::testing::EnvironmentOverride;
using calmora::testing::read_file;
using calmora::testing::TemporaryDirectory;
using calmora::testing::write_file;
namespace fs = std::filesystem;

namespace {

// The program a desktop session would start from the entry's Exec line: the key file's string
// value, '%%' read as '%', then split like a shell (which is how the quoting rules are defined).
std::vector<std::string> exec_as_a_session_reads_it(const std::string& entry_text) {
    GKeyFile* file = g_key_file_new();
    EXPECT_TRUE(g_key_file_load_from_data(file, entry_text.c_str(), entry_text.size(), G_KEY_FILE_NONE, nullptr));
    gchar* exec = g_key_file_get_string(file, "Desktop Entry", "Exec", nullptr);
    // The string is a copy of its own, so the key file can go first. Without an Exec key it is
    // null and the line stays empty.
    g_key_file_free(file);
    std::string line = exec ? exec : "";
    g_free(exec);
    // The search goes on behind the '%' that is kept, so '%%%%' becomes '%%' and not a single '%'.
    for (std::size_t at = line.find("%%"); at != std::string::npos; at = line.find("%%", at + 1)) line.erase(at, 1);
    gchar** argv = nullptr;
    std::vector<std::string> arguments;
    // An empty or badly quoted line does not parse, which leaves the list empty and so unequal to
    // any expected program.
    if (g_shell_parse_argv(line.c_str(), nullptr, &argv, nullptr)) {
        for (gchar** argument = argv; *argument; ++argument) arguments.emplace_back(*argument);
        g_strfreev(argv);
    }
    return arguments;
}

}  // namespace

TEST(DesktopExecArgument, QuotesAndEscapesAsTheDesktopEntrySpecificationAsks) {
    struct Case {
        std::string path, written;
    };
    // Two layers of escaping add up. Quoting puts a backslash before a quote, dollar sign,
    // backtick or backslash, and the key file's string value then doubles each backslash: '$'
    // becomes '\\$', and one backslash becomes two and then four. A line break needs only the key
    // file's '\n', and '%' is doubled so that it does not start a field code.
    const std::vector<Case> cases = {
        {"/usr/bin/calmora", R"("/usr/bin/calmora")"},
        {"/opt/My Apps/calmora", R"("/opt/My Apps/calmora")"},
        {"/home/a$HOME/`id`/calmora", R"("/home/a\\$HOME/\\`id\\`/calmora")"},
        {R"(/tmp/say "hi"/calmora)", R"("/tmp/say \\"hi\\"/calmora")"},
        {R"(/tmp/back\slash/calmora)", R"("/tmp/back\\\\slash/calmora")"},
        {"/tmp/100%/calmora", R"("/tmp/100%%/calmora")"},
        {"/tmp/new\nline/calmora", R"("/tmp/new\nline/calmora")"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(desktop_exec_argument(c.path), c.written) << c.path;
        // Whatever the path holds, a session that reads the line as written starts exactly that
        // program with no arguments.
        EXPECT_EQ(exec_as_a_session_reads_it("[Desktop Entry]\nExec=" + desktop_exec_argument(c.path) + "\n"),
                  std::vector<std::string>{c.path})
            << c.path;
    }
}

// A program that writes how it was started ("$0 with $# arguments") beside itself.
void write_program(const fs::path& program) {
    // The inner quotes keep the script working in folders with spaces or special signs in their
    // names.
    write_file(program, "#!/bin/sh\nprintf '%s with %s arguments' \"$0\" \"$#\" > \"$(dirname \"$0\")/started\"\n");
    // Without the right to execute it, the program could not be registered or started.
    fs::permissions(program, fs::perms::owner_all);
}

class XdgAutostartTest : public ::testing::Test {
protected:
    // The members are ready before this body runs, so the program's path is known; `autostart` was
    // given only the path, and the file is there before a test calls enable.
    XdgAutostartTest() { write_program(program); }

    // Each later member is built from earlier ones, so the order must stay. `entry` spells out the
    // expected path independently of what `autostart` reports.
    TemporaryDirectory root{"calmora-autostart"};
    fs::path directory = root.path() / "config" / "autostart";
    fs::path program = root.path() / "Calmora Apps" / "calmora";
    XdgAutostart autostart{directory, "app.calmora.Calmora", "Calmora", program};
    fs::path entry = directory / "app.calmora.Calmora.desktop";
};

TEST_F(XdgAutostartTest, EnableWritesTheEntryAndDisableRemovesIt) {
    EXPECT_EQ(autostart.entry_path(), entry);
    // A missing entry, or even a missing folder, is a plain "no" and not an error.
    ASSERT_TRUE(autostart.is_enabled().ok());
    EXPECT_FALSE(*autostart.is_enabled());

    ASSERT_TRUE(autostart.enable().ok());  // the folder does not exist yet
    EXPECT_EQ(read_file(entry), "[Desktop Entry]\nType=Application\nName=Calmora\nExec=\"" + program.string() + "\"\n");
    EXPECT_TRUE(*autostart.is_enabled());
    // Registering twice succeeds and leaves the program registered.
    ASSERT_TRUE(autostart.enable().ok());
    EXPECT_TRUE(*autostart.is_enabled());
    for (const auto& file : fs::directory_iterator(directory))
        EXPECT_EQ(file.path(), entry) << "no temporary file is left behind";

    ASSERT_TRUE(autostart.disable().ok());
    EXPECT_FALSE(fs::exists(entry));
    EXPECT_FALSE(*autostart.is_enabled());
    EXPECT_TRUE(autostart.disable().ok()) << "disabling an unregistered program changes nothing";
}

TEST_F(XdgAutostartTest, AnEntryTheSessionSkipsIsNotEnabledAndEnableReplacesIt) {
    const fs::path percent = root.path() / "100%" / "calmora";
    write_program(percent);
    // Each text comes with whether it counts as enabled. The entry need not start this program:
    // `sh` is enough, as long as the session would start something. Hidden=false means the same as
    // no Hidden key, and a file that cannot be read as an entry gives false rather than an error.
    const std::vector<std::pair<std::string, bool>> cases = {
        {"[Desktop Entry]\nType=Application\nName=Calmora\nExec=sh\n", true},
        {"[Desktop Entry]\nType=Application\nName=Calmora\nExec=sh\nHidden=true\n", false},
        {"[Desktop Entry]\nType=Application\nName=Calmora\nExec=sh\nHidden=false\n", true},
        {"[Desktop Entry]\nType=Application\nExec=sh\nX-GNOME-Autostart-enabled=false\n", false},
        {"not a desktop entry\n", false},
        {"[Other Group]\nExec=sh\n", false},
        // Programs the session cannot find: it starts nothing.
        {"[Desktop Entry]\nType=Application\nName=Calmora\nExec=/nonexistent/calmora\n", false},
        {"[Desktop Entry]\nType=Application\nName=Calmora\nExec=\"" + percent.parent_path().string() +
             "/100%%/calmora\"\n",
         false},
    };
    for (const auto& [text, enabled] : cases) {
        // Replaces the fresh entry that enable wrote in the pass before, so the cases do not
        // depend on each other.
        write_file(entry, text);
        auto answer = autostart.is_enabled();
        ASSERT_TRUE(answer.ok()) << text;
        EXPECT_EQ(*answer, enabled) << text;
        ASSERT_TRUE(autostart.enable().ok());
        EXPECT_TRUE(*autostart.is_enabled()) << "enable makes a fresh entry over " << text;
    }
}

TEST_F(XdgAutostartTest, FailuresAreErrorsWithTheReason) {
    // A plain file named `config` blocks the creation of `config/autostart`, and the error has to
    // name that folder.
    write_file(root.path() / "config", "a file where the folder should be");
    auto enabled = autostart.enable();
    ASSERT_FALSE(enabled.ok());
    EXPECT_NE(enabled.error().find(directory.string()), std::string::npos) << enabled.error();

    XdgAutostart nowhere{directory, "app.calmora.Calmora", "Calmora", ""};
    EXPECT_FALSE(nowhere.enable().ok()) << "no entry without the program's path";

    // With the blocking file gone the folder can be made, which leaves the missing program as the
    // reason for the next failure.
    fs::remove(root.path() / "config");
    XdgAutostart gone{directory, "app.calmora.Calmora", "Calmora", root.path() / "gone" / "calmora"};
    auto written = gone.enable();
    ASSERT_FALSE(written.ok());
    EXPECT_EQ(written.error(), "the autostart entry " + entry.string() + " cannot be started: " +
                                   (root.path() / "gone" / "calmora").string() + " is not an executable program");
    // The refused registration leaves nothing behind that counts as enabled.
    EXPECT_FALSE(*gone.is_enabled());
}

TEST(XdgAutostartLaunch, GlibStartsTheRegisteredProgramWithNoArgumentsWhateverItsPathHolds) {
    // Launching must not reach for a session bus of the machine's.
    EnvironmentOverride bus("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/calmora-test-bus");
    TemporaryDirectory root{"calmora-autostart-launch"};
    // The names hold what the Exec line treats specially. '%u %f' must not be taken for field
    // codes, '50%% off' must keep both of its signs (written as four), and the last name mixes
    // quotes, a dollar sign, backticks, a backslash and a percent sign.
    for (const std::string folder :
         {"plain", "My Apps", "100%", "50%% off", "%u %f", "a=b%c", R"(say "hi" $HOME `id` \ 10%)"}) {
        // Every folder gets its own program and so its own `started` file; a result from an
        // earlier pass cannot be mistaken for this one. The autostart folder is shared, so enable
        // replaces the previous entry each time.
        const fs::path program = root.path() / folder / "calmora";
        write_program(program);
        XdgAutostart autostart{root.path() / "autostart", "app.calmora.Calmora", "Calmora", program};
        ASSERT_TRUE(autostart.enable().ok()) << folder;
        EXPECT_TRUE(*autostart.is_enabled()) << folder;

        // GLib gives null for an entry it cannot load or whose program it cannot find, so this
        // already tests how the path was written.
        GDesktopAppInfo* info = g_desktop_app_info_new_from_filename(autostart.entry_path().c_str());
        ASSERT_NE(info, nullptr) << folder << ": GLib refuses " << read_file(autostart.entry_path());
        GError* error = nullptr;
        EXPECT_TRUE(g_app_info_launch(G_APP_INFO(info), nullptr, nullptr, &error)) << (error ? error->message : "");
        if (error) g_error_free(error);
        g_object_unref(info);
        const fs::path started = program.parent_path() / "started";
        // The launch returns without waiting for the program, so its file is polled for, with up
        // to 1,000 sleeps of 10 ms, about ten seconds. Waiting for the last word, "arguments",
        // avoids taking a half-written file for the result.
        for (int waited = 0; waited < 1000 && read_file(started).find("arguments") == std::string::npos; ++waited) {
            g_main_context_iteration(nullptr, FALSE);
            g_usleep(10 * 1000);
        }
        // The full path shows that the right program ran, and the 0 that no part of the path was
        // split off or expanded into an argument.
        EXPECT_EQ(read_file(started), program.string() + " with 0 arguments") << folder;
    }
}

TEST(XdgAutostartDirectory, FollowsAnAbsoluteXdgConfigHomeOnly) {
    {
        // Held in a block of its own, so this value is withdrawn before the fallback cases set
        // theirs.
        EnvironmentOverride config("XDG_CONFIG_HOME", "/tmp/calmora-config");
        EXPECT_EQ(XdgAutostart::default_directory(), fs::path("/tmp/calmora-config/autostart"));
    }
    const fs::path fallback = fs::path(g_get_home_dir()) / ".config" / "autostart";
    // Relative, empty and unset values all lead to the folder under the home directory. The cast
    // gives the null the same type as the strings, which the braced list needs.
    for (const char* value : {"relative/config", "", static_cast<const char*>(nullptr)}) {
        EnvironmentOverride config("XDG_CONFIG_HOME", value);
        EXPECT_EQ(XdgAutostart::default_directory(), fallback) << (value ? value : "unset");
    }
}
