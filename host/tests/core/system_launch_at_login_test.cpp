// The XDG autostart entry: its Exec quoting, and registering, asking and removing in a folder.

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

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
    g_key_file_free(file);
    std::string line = exec ? exec : "";
    g_free(exec);
    for (std::size_t at = line.find("%%"); at != std::string::npos; at = line.find("%%", at + 1)) line.erase(at, 1);
    gchar** argv = nullptr;
    std::vector<std::string> arguments;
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
        // Whatever the path holds, the session starts exactly that program with no arguments.
        EXPECT_EQ(exec_as_a_session_reads_it(autostart_entry_text("Calmora", c.path)), std::vector<std::string>{c.path})
            << c.path;
    }
}

class XdgAutostartTest : public ::testing::Test {
protected:
    TemporaryDirectory root{"calmora-autostart"};
    fs::path directory = root.path() / "config" / "autostart";
    XdgAutostart autostart{directory, "app.calmora.Calmora", "Calmora", "/opt/Calmora Apps/calmora"};
    fs::path entry = directory / "app.calmora.Calmora.desktop";
};

TEST_F(XdgAutostartTest, EnableWritesTheEntryAndDisableRemovesIt) {
    EXPECT_EQ(autostart.entry_path(), entry);
    ASSERT_TRUE(autostart.is_enabled().ok());
    EXPECT_FALSE(*autostart.is_enabled());

    ASSERT_TRUE(autostart.enable().ok());  // the folder does not exist yet
    EXPECT_EQ(read_file(entry), "[Desktop Entry]\nType=Application\nName=Calmora\nExec=\"/opt/Calmora Apps/calmora\"\n");
    EXPECT_TRUE(*autostart.is_enabled());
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
    const std::vector<std::pair<std::string, bool>> cases = {
        {"[Desktop Entry]\nType=Application\nName=Calmora\nExec=calmora\n", true},
        {"[Desktop Entry]\nType=Application\nName=Calmora\nExec=calmora\nHidden=true\n", false},
        {"[Desktop Entry]\nType=Application\nName=Calmora\nExec=calmora\nHidden=false\n", true},
        {"[Desktop Entry]\nType=Application\nExec=calmora\nX-GNOME-Autostart-enabled=false\n", false},
        {"not a desktop entry\n", false},
        {"[Other Group]\nExec=calmora\n", false},
    };
    for (const auto& [text, enabled] : cases) {
        write_file(entry, text);
        auto answer = autostart.is_enabled();
        ASSERT_TRUE(answer.ok()) << text;
        EXPECT_EQ(*answer, enabled) << text;
        ASSERT_TRUE(autostart.enable().ok());
        EXPECT_TRUE(*autostart.is_enabled()) << "enable makes a fresh entry over " << text;
    }
}

TEST_F(XdgAutostartTest, FailuresAreErrorsWithTheReason) {
    write_file(root.path() / "config", "a file where the folder should be");
    auto enabled = autostart.enable();
    ASSERT_FALSE(enabled.ok());
    EXPECT_NE(enabled.error().find(directory.string()), std::string::npos) << enabled.error();

    XdgAutostart nowhere{directory, "app.calmora.Calmora", "Calmora", ""};
    EXPECT_FALSE(nowhere.enable().ok()) << "no entry without the program's path";
}

TEST(XdgAutostartDirectory, FollowsAnAbsoluteXdgConfigHomeOnly) {
    {
        EnvironmentOverride config("XDG_CONFIG_HOME", "/tmp/calmora-config");
        EXPECT_EQ(XdgAutostart::default_directory(), fs::path("/tmp/calmora-config/autostart"));
    }
    const fs::path fallback = fs::path(g_get_home_dir()) / ".config" / "autostart";
    for (const char* value : {"relative/config", "", static_cast<const char*>(nullptr)}) {
        EnvironmentOverride config("XDG_CONFIG_HOME", value);
        EXPECT_EQ(XdgAutostart::default_directory(), fallback) << (value ? value : "unset");
    }
}
