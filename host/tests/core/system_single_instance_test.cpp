/*
 * Checks that of several SingleInstance objects with one application id and folder the first
 * becomes primary, and that a later one hands its arguments and working directory to it over a
 * Unix socket. The primary answers from the default main context, so the test thread must iterate
 * it while the other side waits: acquire_elsewhere moves the second start to a thread, and
 * serve_pending or run_until serve raw peers. Those peers, made by connect_peer and trickle, play
 * clients that stay silent, send slowly or send nonsense, and LogCapture counts what is logged
 * about them. The tests work in the fixture's temporary directory, and two of them fork to act
 * under another user id.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include <glib.h>

#include "core/system/single_instance.hpp"
#include "core/base/log.hpp"
#include "test_support.hpp"

using calmora::system::Handover;
using calmora::system::SingleInstance;

namespace {

class SingleInstanceTest : public ::testing::Test {
protected:
    // Runs `acquire` of `second` on another thread while this thread serves the main loop, as
    // the running instance does.
    SingleInstance::Outcome acquire_elsewhere(SingleInstance& second, const Handover& own) {
        // The loop below polls this flag without blocking and sleeps a millisecond per turn, so it
        // can serve the first instance and still notice the end of the thread.
        std::atomic<bool> done = false;
        SingleInstance::Outcome outcome{};
        std::thread thread([&] {
            outcome = second.acquire(own);
            // Stored last: `outcome` is a plain variable, and the atomic store is what makes it
            // visible to the thread that sees the flag.
            done = true;
        });
        while (!done) g_main_context_iteration(nullptr, FALSE), g_usleep(1000);
        thread.join();
        return outcome;
    }

    calmora::testing::TemporaryDirectory m_directory{"calmora-instance"};
    // Declared after m_directory because it is initialised from it; members are built in the order
    // of declaration.
    const std::filesystem::path directory = m_directory.path();
};

// Serves whatever the main loop has ready now, without waiting for more.
void serve_pending() {
    // The iteration returns true as long as it dispatched something, so the loop ends once nothing
    // more is ready.
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
}

// A local program of the same user that connects to the running instance's socket. The
// running instance accepts it at once.
int connect_peer(const std::filesystem::path& socket_path) {
    // The caller owns the returned descriptor and must close it.
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, socket_path.c_str());
    // EXPECT, since ASSERT cannot be used in a function that returns a value. The kernel completes
    // the connect from the listen queue, so it does not wait for the main loop; serve_pending then
    // lets the instance accept.
    EXPECT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << std::strerror(errno);
    serve_pending();
    return fd;
}

enum class PeerSees { nothing_yet, the_end, an_answer };

// Looks without waiting, but takes a byte off the socket when there is one. An error other than
// "no data yet" counts as the end, such as the reset a peer gets when the other side closes with
// unread input.
PeerSees what_the_peer_sees(int fd) {
    char byte = 0;
    const ssize_t count = recv(fd, &byte, 1, MSG_DONTWAIT);
    if (count > 0) return PeerSees::an_answer;
    if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return PeerSees::nothing_yet;
    return PeerSees::the_end;
}

// Sends `bytes` one at a time, a little apart, until the running instance closes the
// connection or `stop` is set; at most for a few seconds.
std::thread trickle(int fd, const std::string& bytes, const std::atomic<bool>& stop) {
    // The descriptor and the text are copied, but `stop` is a reference: the caller must keep it
    // alive and join the thread before it goes.
    return std::thread([fd, bytes, &stop] {
        // 500 bytes at 10 ms each make about 5 seconds at most. The text repeats through the
        // modulo, so it must not be empty.
        for (std::size_t i = 0; !stop && i < 500; ++i) {
            // Without MSG_NOSIGNAL a send to a closed connection would raise SIGPIPE and end the
            // whole test program.
            if (send(fd, &bytes[i % bytes.size()], 1, MSG_NOSIGNAL) != 1) return;
            g_usleep(10 * 1000);
        }
    });
}

// Collects log lines while it lives. The sink is global and holds `this`, so two captures must not
// overlap: the destructor of one would take away the sink of the other.
class LogCapture {
public:
    LogCapture() {
        calmora::log::set_sink([this](calmora::log::Level, const std::string& text) { lines.push_back(text); });
    }
    ~LogCapture() { calmora::log::set_sink({}); }
    int count(const std::string& part) const {
        int found = 0;
        // Adds one for each line that contains the text, however often it occurs in that line.
        for (const auto& line : lines) found += line.find(part) != std::string::npos;
        return found;
    }
    std::vector<std::string> lines;
};

}  // namespace

TEST_F(SingleInstanceTest, ASecondStartHandsOverItsArgumentsAndDirectory) {
    SingleInstance first("app.calmora.Test", directory);
    std::vector<Handover> received;
    // Set before acquire, because from then on the main loop may deliver a hand-over.
    first.on_handover = [&](const Handover& handover) { received.push_back(handover); };
    ASSERT_EQ(first.acquire({}), SingleInstance::Outcome::primary);

    SingleInstance second("app.calmora.Test", directory);
    EXPECT_EQ(acquire_elsewhere(second, {{"--flag", "x y"}, "/home/ada"}), SingleInstance::Outcome::handed_over);
    ASSERT_EQ(received.size(), 1u);
    // "x y" must come out as one argument: a transfer that joined arguments with spaces would give
    // three here instead of two.
    EXPECT_EQ(received[0].arguments, (std::vector<std::string>{"--flag", "x y"}));
    EXPECT_EQ(received[0].working_directory, "/home/ada");
}

// Both instances share one folder, so the application id alone must keep their locks and sockets
// apart.
TEST_F(SingleInstanceTest, DifferentApplicationIdsDoNotInterfere) {
    SingleInstance first("app.calmora.One", directory);
    SingleInstance second("app.calmora.Two", directory);
    EXPECT_EQ(first.acquire({}), SingleInstance::Outcome::primary);
    EXPECT_EQ(second.acquire({}), SingleInstance::Outcome::primary);
}

TEST_F(SingleInstanceTest, AStaleSocketOfADeadInstanceIsReplaced) {
    // This must be the path SingleInstance itself uses, or the stale file would be in nobody's way
    // and the test would prove nothing.
    const auto socket_path = directory / "app.calmora.Test.sock";
    {
        // A socket file whose listener is gone, as a crashed instance leaves it.
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strcpy(address.sun_path, socket_path.c_str());
        ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        // Closing a bound socket does not remove its file. A later bind to that path fails because
        // it exists, and a connect is refused because nobody listens.
        close(fd);
    }
    SingleInstance first("app.calmora.Test", directory);
    int handovers = 0;
    first.on_handover = [&](const Handover&) { ++handovers; };
    ASSERT_EQ(first.acquire({}), SingleInstance::Outcome::primary);
    SingleInstance second("app.calmora.Test", directory);
    // Being primary shows just that the first start was not misled by the old file. The hand-over
    // shows that a working socket has taken its place.
    EXPECT_EQ(acquire_elsewhere(second, {}), SingleInstance::Outcome::handed_over);
    EXPECT_EQ(handovers, 1);
}

TEST_F(SingleInstanceTest, TheLockIsFreedWhenTheInstanceEnds) {
    {
        SingleInstance first("app.calmora.Test", directory);
        ASSERT_EQ(first.acquire({}), SingleInstance::Outcome::primary);
    }
    // Acquires directly on this thread, unlike the second starts elsewhere, as no other instance
    // is left that would need the main loop to answer.
    SingleInstance next("app.calmora.Test", directory);
    EXPECT_EQ(next.acquire({}), SingleInstance::Outcome::primary);
}

TEST_F(SingleInstanceTest, AHandOverFromAnotherUserIsRefused) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    SingleInstance first("app.calmora.Test", directory);
    int handovers = 0;
    first.on_handover = [&](const Handover&) { ++handovers; };
    ASSERT_EQ(first.acquire({}), SingleInstance::Outcome::primary);
    // Open the folder and the socket to everyone, so only the peer check stands in the way.
    chmod(directory.c_str(), 0755);
    chmod(first.socket_path().c_str(), 0777);

    // The child uses plain system calls and leaves through _exit, so neither the test framework's
    // end nor the destructor of its copy of `first` runs and disturbs the parent's files.
    const pid_t child = fork();
    if (child == 0) {
        // Exit codes 2 and 3 stand for a failed setup. They differ from 1, so a child that never
        // reached the socket is not taken for one that was refused.
        if (setuid(65534) != 0) _exit(2);
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strcpy(address.sun_path, first.socket_path().c_str());
        if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) _exit(3);
        // The running instance may refuse and close the connection before the message is
        // written: the send then fails (without SIGPIPE), and the read below sees the refusal.
        const char message[] = "{\"arguments\":[],\"cwd\":\"/\"}\n";
        (void)send(fd, message, sizeof message - 1, MSG_NOSIGNAL);
        char answer[8] = {};
        // Blocks until the parent answers or closes. End of file and a read error both lead to
        // exit code 1, as does an answer other than "ok".
        const ssize_t count = read(fd, answer, sizeof answer - 1);
        _exit(count > 0 && std::strncmp(answer, "ok", 2) == 0 ? 0 : 1);
    }
    int status = 0;
    pid_t waited = 0;
    // The child's read waits for this process, so a blocking waitpid would leave both waiting for
    // each other. WNOHANG returns 0 while the child runs, and each turn serves the main loop once;
    // an interrupted wait is tried again.
    while ((waited = waitpid(child, &status, WNOHANG)) == 0 || (waited < 0 && errno == EINTR))
        g_main_context_iteration(nullptr, FALSE), g_usleep(1000);
    ASSERT_EQ(waited, child);
    ASSERT_TRUE(WIFEXITED(status)) << "the peer ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 1) << "the other user's hand-over must get no confirmation";
    EXPECT_EQ(handovers, 0);
}

TEST_F(SingleInstanceTest, TheSocketLivesInAFolderOfItsOwnAndNoOtherFolderIsChanged) {
    // A runtime folder open to others, as a misconfigured session may give it.
    const auto runtime = directory / "runtime";
    ASSERT_EQ(mkdir(runtime.c_str(), 0755), 0);
    // mkdir's mode is reduced by the umask, so chmod sets the exact bits that are compared later.
    chmod(runtime.c_str(), 0755);
    calmora::testing::EnvironmentOverride xdg("XDG_RUNTIME_DIR", runtime.c_str());

    // Given no folder, the instance works one out from XDG_RUNTIME_DIR, so the override must be in
    // place by now.
    SingleInstance first("app.calmora.Test");
    ASSERT_EQ(first.acquire({}), SingleInstance::Outcome::primary);
    EXPECT_EQ(first.socket_path().parent_path(), runtime / "calmora");
    struct stat info = {};
    ASSERT_EQ(stat(runtime.c_str(), &info), 0);
    // The mask drops the file type from st_mode and leaves the permission bits with setuid, setgid
    // and sticky.
    EXPECT_EQ(info.st_mode & 07777, 0755u) << "the session's folder is not ours to change";
    ASSERT_EQ(stat((runtime / "calmora").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0700u);
}

TEST_F(SingleInstanceTest, AFolderOpenToOthersIsLeftAsItIsAndNotUsed) {
    const auto shared = directory / "shared";
    ASSERT_EQ(mkdir(shared.c_str(), 0777), 0);
    // Needed for the test to mean anything: under a usual umask of 022, mkdir alone would give
    // 0755, which others cannot write to.
    chmod(shared.c_str(), 0777);
    SingleInstance instance("app.calmora.Test", shared);
    // With a single folder there is nothing to fall back to, so the start goes on without a guard
    // instead of failing or tightening the folder's mode.
    EXPECT_EQ(instance.acquire({}), SingleInstance::Outcome::unguarded);
    struct stat info = {};
    ASSERT_EQ(stat(shared.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0777u);
    EXPECT_FALSE(std::filesystem::exists(instance.socket_path()));
}

// A runtime folder that cannot hold the lock and the socket sends every start to the private
// folder, where the first holds the guard and the next hands over: never two unguarded cores.
TEST_F(SingleInstanceTest, ARuntimeFolderThatWillNotDoFallsBackToThePrivateFolder) {
    struct Case {
        const char* what;
        // Gets a fresh, empty runtime folder with mode 0700 and puts one obstacle in it. An ASSERT
        // inside leaves just this function, not the test.
        std::function<void(const std::filesystem::path& runtime)> spoil;
    };
    const std::vector<Case> cases{
        {"\"calmora\" there is a file",
         [](const std::filesystem::path& runtime) { calmora::testing::write_file(runtime / "calmora", "x"); }},
        {"\"calmora\" there is open to others",
         [](const std::filesystem::path& runtime) {
             ASSERT_EQ(mkdir((runtime / "calmora").c_str(), 0777), 0);
             chmod((runtime / "calmora").c_str(), 0777);
         }},
        {"the lock's place holds a folder",
         [](const std::filesystem::path& runtime) {
             ASSERT_EQ(mkdir((runtime / "calmora").c_str(), 0700), 0);
             ASSERT_EQ(mkdir((runtime / "calmora" / "app.calmora.Test.lock").c_str(), 0700), 0);
         }},
        {"the lock's place holds a symlink",
         [](const std::filesystem::path& runtime) {
             ASSERT_EQ(mkdir((runtime / "calmora").c_str(), 0700), 0);
             // The link points at nothing. Opening the lock through it with creation allowed would
             // make "elsewhere", and the check at the end of the loop looks for that file.
             std::filesystem::create_symlink(runtime / "elsewhere", runtime / "calmora" / "app.calmora.Test.lock");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto runtime = directory / "runtime";
        const auto fallback = directory / "private";
        // Each case starts from nothing, so no lock or socket of the case before can decide the
        // result. Removing a path that does not exist is no error.
        std::filesystem::remove_all(runtime);
        std::filesystem::remove_all(fallback);
        ASSERT_EQ(mkdir(runtime.c_str(), 0700), 0);
        c.spoil(runtime);
        // In order of preference: the folder inside the runtime folder first, then the private
        // one.
        const std::vector<std::filesystem::path> folders{runtime / "calmora", fallback};
        {
            LogCapture log;
            SingleInstance first("app.calmora.Test", folders);
            int handovers = 0;
            first.on_handover = [&](const Handover&) { ++handovers; };
            ASSERT_EQ(first.acquire({}), SingleInstance::Outcome::primary);
            EXPECT_EQ(first.socket_path().parent_path(), fallback);
            // Counted before `second` starts, since that one is given the same folders and meets
            // the same obstacle.
            EXPECT_EQ(log.count("trying " + fallback.string()), 1);
            SingleInstance second("app.calmora.Test", folders);
            // Both starts must settle on the same folder. If they chose differently, each would
            // become primary and no hand-over would take place.
            EXPECT_EQ(acquire_elsewhere(second, {}), SingleInstance::Outcome::handed_over);
            EXPECT_EQ(handovers, 1);
        }
        EXPECT_FALSE(std::filesystem::exists(runtime / "elsewhere")) << "no lock through a symlink";
    }

    // No folder will do: unguarded, said once.
    LogCapture log;
    // A regular file cannot have entries below it, so neither folder can be created, not even by
    // root. Two failures must still give a single line about the missing guard.
    calmora::testing::write_file(directory / "file", "x");
    SingleInstance nowhere("app.calmora.Test", {directory / "file" / "a", directory / "file" / "b"});
    EXPECT_EQ(nowhere.acquire({}), SingleInstance::Outcome::unguarded);
    EXPECT_EQ(log.count("running without the single-instance guard"), 1);
}

// The runtime folder exists but its user may not write in it: a start of that user takes the
// private folder and holds the guard there.
TEST_F(SingleInstanceTest, ARuntimeFolderThatCannotBeWrittenFallsBackToThePrivateFolder) {
    const auto base = directory / "user";
    const auto runtime = base / "runtime";
    const auto fallback = base / "private";
    ASSERT_EQ(mkdir(base.c_str(), 0755), 0);
    ASSERT_EQ(mkdir(runtime.c_str(), 0555), 0);
    chmod(runtime.c_str(), 0555);
    const bool as_root = geteuid() == 0;
    // Root writes anywhere: the start runs as another user, whose folder `base` is.
    if (as_root) {
        // Lets the other user pass through the temporary directory to `base` without being able to
        // list it.
        chmod(directory.c_str(), 0711);
        ASSERT_EQ(chown(base.c_str(), 65534, 65534), 0);
        ASSERT_EQ(chown(runtime.c_str(), 65534, 65534), 0);
    }
    // A process cannot take its user id back after setuid, so the whole start runs in a child and
    // reports by exit code; a failed EXPECT there would not reach this process.
    const pid_t child = fork();
    if (child == 0) {
        // The group goes first: once the user id is no longer root's, setgid is not permitted.
        if (as_root && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(2);
        SingleInstance first("app.calmora.Test", {runtime / "calmora", fallback});
        if (first.acquire({}) != SingleInstance::Outcome::primary) _exit(3);
        if (first.socket_path().parent_path() != fallback) _exit(4);
        SingleInstance second("app.calmora.Test", {runtime / "calmora", fallback});
        std::atomic<bool> done = false;
        SingleInstance::Outcome outcome{};
        // The same arrangement as in acquire_elsewhere: the second start waits on its own thread
        // while this one serves the first instance.
        std::thread thread([&] {
            outcome = second.acquire({});
            done = true;
        });
        while (!done) g_main_context_iteration(nullptr, FALSE), g_usleep(1000);
        thread.join();
        _exit(outcome == SingleInstance::Outcome::handed_over ? 0 : 5);
    }
    int status = 0;
    // A blocking wait will do here, because the child serves its own main loop and needs nothing
    // from this process.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "2: no other user, 3: not primary, 4: another folder, 5: no hand-over";
    EXPECT_FALSE(std::filesystem::exists(runtime / "calmora"));
    // The child ended through _exit without running destructors, so what it put in the folder is
    // still there to be seen.
    EXPECT_TRUE(std::filesystem::exists(fallback / "app.calmora.Test.lock"));
}

TEST_F(SingleInstanceTest, AHandOverGoesThroughWhileOtherPeersHangOrTrickle) {
    LogCapture log;
    // A deadline far beyond the test: the slow peers are still connected during the hand-over.
    SingleInstance first("app.calmora.Test", directory, std::chrono::minutes(10));
    int handovers = 0;
    first.on_handover = [&](const Handover&) { ++handovers; };
    ASSERT_EQ(first.acquire({}), SingleInstance::Outcome::primary);

    std::vector<int> silent;
    // Connected one after another, so the index gives the age: silent[0] is the oldest.
    for (int i = 0; i < 8; ++i) silent.push_back(connect_peer(first.socket_path()));
    const int trickler = connect_peer(first.socket_path());
    std::atomic<bool> stop = false;
    // An opening without a closing bracket or a newline, sent again and again, so it never becomes
    // a whole hand-over and keeps its connection busy.
    std::thread trickling = trickle(trickler, "{\"arguments\": [ ", stop);

    SingleInstance second("app.calmora.Test", directory);
    EXPECT_EQ(acquire_elsewhere(second, {{}, "/"}), SingleInstance::Outcome::handed_over);
    // Eight silent peers fill the limit. The trickling peer is the ninth and costs silent[0] its
    // place; the second start is the tenth and costs silent[1] its place. From silent[2] on they
    // stay.
    EXPECT_EQ(handovers, 1);
    // The ninth and tenth connection each made room by dropping the oldest silent one.
    EXPECT_EQ(log.count("dropped a connection that was the oldest of 8 open at once"), 2)
        << ::testing::PrintToString(log.lines);
    serve_pending();
    EXPECT_EQ(what_the_peer_sees(silent[0]), PeerSees::the_end);
    EXPECT_EQ(what_the_peer_sees(silent[1]), PeerSees::the_end);
    EXPECT_EQ(what_the_peer_sees(silent[2]), PeerSees::nothing_yet);
    EXPECT_EQ(what_the_peer_sees(trickler), PeerSees::nothing_yet) << "the trickling peer is still being served";

    // Stop and join come before the close: the thread still sends on this descriptor, and a closed
    // number could be given to another file.
    stop = true;
    trickling.join();
    for (const int fd : silent) close(fd);
    close(trickler);
}

TEST_F(SingleInstanceTest, PeersThatSendNoWholeHandOverAreDroppedEachWithALogLine) {
    LogCapture log;
    // Short enough to run out during the test, and part of the expected log text.
    SingleInstance first("app.calmora.Test", directory, std::chrono::milliseconds(100));
    int handovers = 0;
    first.on_handover = [&](const Handover&) { ++handovers; };
    ASSERT_EQ(first.acquire({}), SingleInstance::Outcome::primary);

    struct Peer {
        const char* does;
        std::string sends;  // at once
        std::string trickles;
        const char* logged;
        int fd = -1;
    };
    // The flooding peer must stay at index 3, where the sender thread below picks it out. Its own
    // texts are empty because its data does not fit in one direct send.
    std::vector<Peer> peers = {
        {"connects and sends nothing", "", "", "sent no whole hand-over within 100 ms"},
        {"stops halfway", "{\"arguments\": [\"--x\"", "", "sent no whole hand-over within 100 ms"},
        {"trickles a byte at a time", "", "{\"arguments\": [ ", "sent no whole hand-over within 100 ms"},
        {"sends more than 64 KiB in one line", "", "", "sent more than 65536 bytes in one hand-over"},
        {"sends a line that is no hand-over", "[\"not\", \"an object\"]\n", "", "ignored a malformed hand-over"},
    };
    std::atomic<bool> stop = false;
    std::vector<std::thread> senders;
    for (auto& peer : peers) {
        peer.fd = connect_peer(first.socket_path());
        if (!peer.sends.empty()) {
            ASSERT_EQ(send(peer.fd, peer.sends.data(), peer.sends.size(), MSG_NOSIGNAL), ssize_t(peer.sends.size()));
        }
        if (!peer.trickles.empty()) senders.push_back(trickle(peer.fd, peer.trickles, stop));
    }
    // More than the socket holds: written while the main loop reads it.
    senders.emplace_back([fd = peers[3].fd] {
        // 70 * 1024 is 71680 bytes, above the limit of 65536, and holds no newline, so it counts
        // as one line that is too long.
        const std::string flood(70 * 1024, ' ');
        (void)send(fd, flood.data(), flood.size(), MSG_NOSIGNAL);
    });

    // Waits until no peer is still open and unanswered, whichever order the instance drops them
    // in.
    EXPECT_TRUE(calmora::testing::run_until([&] {
        for (const auto& peer : peers)
            if (what_the_peer_sees(peer.fd) == PeerSees::nothing_yet) return false;
        return true;
    }));
    for (const auto& peer : peers) {
        EXPECT_EQ(what_the_peer_sees(peer.fd), PeerSees::the_end) << peer.does << ": closed without an answer";
        EXPECT_GE(log.count(peer.logged), 1) << peer.does;
    }
    // The silent, the halfway and the trickling peer run into the time limit. The flooding and the
    // malformed one are dropped for reasons of their own and must not be counted here as well.
    EXPECT_EQ(log.count("sent no whole hand-over within 100 ms"), 3) << ::testing::PrintToString(log.lines);
    EXPECT_EQ(handovers, 0);

    stop = true;
    for (auto& sender : senders) sender.join();
    for (const auto& peer : peers) close(peer.fd);

    // And the next start is served as ever.
    SingleInstance second("app.calmora.Test", directory);
    // Shows that dropping five bad peers has neither stopped the listener nor used up its places
    // for connections.
    EXPECT_EQ(acquire_elsewhere(second, {}), SingleInstance::Outcome::handed_over);
    EXPECT_EQ(handovers, 1);
}
