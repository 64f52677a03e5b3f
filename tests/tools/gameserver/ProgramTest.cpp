/*
 * Starts the gameserver executable as a child process and checks what only a whole program shows:
 * the port it prints, its log, its exit codes and its handling of flags and signals. Program
 * spawns the child in its constructor; a test then reads the port with firstLine, talks to that
 * port over HTTP and collects the exit status with waitExit. The log is read after the exit, when
 * it is complete. Whatever still runs at the end of a test is killed by the destructor.
 */
#include <gtest/gtest.h>
#include <httplib.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/TempDir.h"

// POSIX leaves this declaration to the program; it is passed on so the child inherits the
// environment.
extern char** environ;

namespace {

using namespace std::chrono_literals;

// The gameserver program, started with its standard output on a pipe and its log in a file.
class Program {
public:
    Program(const kvlma::test::TempDir& temp, std::vector<std::string> args) : logPath_(temp / "log.txt") {
        int out[2];
        if (pipe(out) != 0) throw std::runtime_error("pipe failed");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, logPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // The test's flags end up between the program name and --data. For {"--idle-seconds"} the
        // child sees --idle-seconds --data followed by the path, so no number follows the flag.
        args.insert(args.begin(), GAMESERVER_EXECUTABLE);
        args.insert(args.end(), {"--data", (temp / "data").string()});
        // argv points into the strings of args, so it is built after both insertions, which may
        // move them. The list must end with a null pointer.
        std::vector<char*> argv;
        for (auto& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        // On failure pid_ is set to -1, and the destructor's pid_ > 0 test matters: kill(-1, ...)
        // would signal every process the user may signal.
        if (posix_spawn(&pid_, GAMESERVER_EXECUTABLE, &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        // The parent must drop its write end, or reading would never reach end of file once the
        // child exits.
        close(out[1]);
        stdout_ = out[0];
    }
    ~Program() {
        // After waitExit has collected the child, its pid may belong to another process, so
        // exited_ prevents a late kill.
        if (pid_ > 0 && !exited_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        close(stdout_);
    }

    // The first line of standard output, within the time limit.
    std::string firstLine(std::chrono::milliseconds limit) {
        std::string line;
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < deadline) {
            pollfd fd{stdout_, POLLIN, 0};
            if (poll(&fd, 1, 100) <= 0) continue;
            char c = 0;
            if (read(stdout_, &c, 1) != 1) break;
            if (c == '\n') return line;
            line.push_back(c);
        }
        return line;
    }

    // The exit status, or -1 when the program still runs at the limit.
    int waitExit(std::chrono::milliseconds limit) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < deadline) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                exited_ = true;
                // Death by signal becomes 128 plus its number, so an unhandled SIGTERM (15) gives
                // 143 and is not mistaken for exit code 0.
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(20ms);
        }
        return -1;
    }

    pid_t pid() const { return pid_; }
    std::string log() const { return kvlma::test::readFile(logPath_); }

private:
    std::filesystem::path logPath_;
    pid_t pid_ = -1;
    int stdout_ = -1;
    bool exited_ = false;
};

TEST(Program, PrintsItsPortServesAndStopsWhenIdle) {
    kvlma::test::TempDir temp;
    Program program(temp, {"--idle-seconds", "1"});
    ASSERT_GT(program.pid(), 0);
    const int port = std::stoi(program.firstLine(10s));
    ASSERT_GT(port, 0);

    httplib::Client client("127.0.0.1", port);
    httplib::MultipartFormDataItems items = {{"name", "player", "", ""}};
    auto created = client.Post("/api/user/", items);
    ASSERT_TRUE(created);
    // The 9 is the length of the searched text "token":" with its quotes, so start lands on the
    // token's first digit.
    const auto start = created->body.find("\"token\":\"") + 9;
    const std::string token = created->body.substr(start, 64);
    auto user = client.Get("/api/user/?token=" + token);
    ASSERT_TRUE(user);
    EXPECT_EQ(user->body, R"({"status":"ok","data":{"ban":"0"}})");

    EXPECT_EQ(program.waitExit(10s), 0);
    const std::string log = program.log();
    EXPECT_NE(log.find("POST /api/user/ 200"), std::string::npos) << log;
    EXPECT_NE(log.find("GET /api/user/ 200"), std::string::npos) << log;
    // The request line is logged without its query, so neither the token nor its parameter name
    // may appear.
    EXPECT_EQ(log.find(token), std::string::npos) << log;
    EXPECT_EQ(log.find("token="), std::string::npos) << log;
}

TEST(Program, StopsOnSigtermAndTakesFaultFlags) {
    kvlma::test::TempDir temp;
    // times=1 limits the fault to one request: the first gets 503, the second the normal refusal.
    Program program(temp, {"--fault", "user.get:status=503,times=1", "--clock", "1000"});
    const int port = std::stoi(program.firstLine(10s));
    httplib::Client client("127.0.0.1", port);
    auto first = client.Get("/api/user/?token=x");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->status, 503);
    EXPECT_EQ(client.Get("/api/user/?token=x")->body, R"({"status":"ng","data":"invalid_token"})");

    kill(program.pid(), SIGTERM);
    EXPECT_EQ(program.waitExit(10s), 0);
}

TEST(Program, RefusesBadFlags) {
    kvlma::test::TempDir temp;
    for (std::vector<std::string> args :
         {std::vector<std::string>{"--fault", "nowhere:status=500"},
          std::vector<std::string>{"--fault", "ranking:status=9"}, std::vector<std::string>{"--port", "http"},
          std::vector<std::string>{"--idle-seconds"}}) {
        // Each pass replaces the log in the shared folder. Exit code 2 marks a refused command
        // line.
        Program program(temp, args);
        EXPECT_EQ(program.waitExit(10s), 2) << args[0];
    }
}

}  // namespace
