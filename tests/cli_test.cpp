// Runs the built lumenquill-cli on real files: round trips for every cover kind, refusals,
// exit statuses and what stays untouched.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <termios.h>
#include <turbojpeg.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "files/read/image_reader.hpp"
#include "files/write/png_writer.hpp"
#include "stego_codec/stego_codec.hpp"
#include "support/bmp_writer.hpp"
#include "support/damaged_png.hpp"
#include "support/exif_jpeg.hpp"
#include "support/message_files.hpp"

namespace fs = std::filesystem;
using base::PixelBuffer;

namespace {

const fs::path TESTDATA = LQ_TESTDATA_DIR;

struct CliRun {
    int status = -1;
    std::string out;
    std::string err;
};

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void put(const fs::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary) << bytes;
}

// In a forked child: becomes the CLI (or its test build) with these arguments.
[[noreturn]] void exec_cli(const std::vector<std::string>& args,
                           const char* program = LQ_CLI_PATH) {
    std::vector<char*> argv{const_cast<char*>(program)};
    for (const auto& a : args) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    execv(program, argv.data());
    _exit(127);
}

class Cli : public ::testing::Test {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/lq-cli-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override { fs::remove_all(dir_); }

    // How the child runs: its standard streams and the most address space it may take.
    struct Child {
        std::string input;  // standard input, unless in is set
        fs::path in;        // opened as standard input
        fs::path out;       // standard output; captured when empty
        rlim_t address_space = RLIM_INFINITY;
        std::vector<std::string> env;  // "NAME" (set to 1) or "NAME=value", in the child
        int out_fd = -1;               // standard output instead of out, when set
        // The test build reads the test variables; the shipped program does not.
        const char* program = LQ_CLI_PATH;
    };

    CliRun run(const std::vector<std::string>& args, const std::string& input = "",
               const fs::path& out = {}) const {
        return spawn(args, {input, {}, out, RLIM_INFINITY, {}});
    }

    CliRun spawn(const std::vector<std::string>& args, const Child& child) const {
        return finish(start(args, child), child);
    }

    // The child runs on its own until finish() waits for it.
    pid_t start(const std::vector<std::string>& args, const Child& child) const {
        const fs::path in = child.in.empty() ? dir_ / ".stdin" : child.in;
        const fs::path& out_path = child.out.empty() ? dir_ / ".stdout" : child.out;
        const fs::path err = dir_ / ".stderr";
        if (child.in.empty()) {
            put(in, child.input);
        }
        const pid_t pid = fork();
        if (pid == 0) {
            const int fi = open(in.c_str(), O_RDONLY);
            const int fo = child.out_fd >= 0
                               ? child.out_fd
                               : open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const int fe = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(fi, 0);
            dup2(fo, 1);
            dup2(fe, 2);
            const rlimit limit{child.address_space, child.address_space};
            setrlimit(RLIMIT_AS, &limit);
            // No core files from the signals sent, and none of them left ignored by whoever
            // started the tests.
            const rlimit no_core{0, 0};
            setrlimit(RLIMIT_CORE, &no_core);
            for (int signal = 1; signal < NSIG; ++signal) {
                std::signal(signal, SIG_DFL);
            }
            for (const auto& name : child.env) {
                const std::size_t eq = name.find('=');
                setenv(name.substr(0, eq).c_str(),
                       eq == std::string::npos ? "1" : name.c_str() + eq + 1, 1);
            }
            exec_cli(args, child.program);
        }
        return pid;
    }

    CliRun finish(pid_t pid, const Child& child) const {
        const fs::path captured = dir_ / ".stdout";
        const fs::path err = dir_ / ".stderr";
        int status = 0;
        waitpid(pid, &status, 0);
        CliRun r{WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), slurp(captured),
                 slurp(err)};
        if (child.in.empty()) {
            fs::remove(dir_ / ".stdin");
        }
        fs::remove(captured);
        fs::remove(err);
        return r;
    }

    // Standard output on a pseudo-terminal; out is what the terminal received.
    CliRun run_on_terminal(const std::vector<std::string>& args) const {
        int master = -1;
        int slave = -1;
        if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) {
            ADD_FAILURE() << "no pseudo-terminal";
            return {};
        }
        Child child;
        child.out = ttyname(slave);
        CliRun r = spawn(args, child);
        close(slave);
        fcntl(master, F_SETFL, O_NONBLOCK);
        char buf[4096];
        ssize_t got = 0;
        while ((got = read(master, buf, sizeof buf)) > 0) {
            r.out.append(buf, static_cast<std::size_t>(got));
        }
        close(master);
        return r;
    }

    fs::path file(const std::string& name, const std::string& bytes) const {
        put(dir_ / name, bytes);
        return dir_ / name;
    }

    fs::path dir_;
};

PixelBuffer photo(std::uint32_t w, std::uint32_t h, bool translucent) {
    PixelBuffer p{w, h, base::PixelBytes(std::size_t{4} * w * h)};
    std::mt19937 rng(4);
    for (std::uint32_t y = 0; y < h; ++y) {
        for (std::uint32_t x = 0; x < w; ++x) {
            std::uint8_t* px = &p.data[4 * (std::size_t{y} * w + x)];
            px[0] = static_cast<std::uint8_t>(x * 3 + rng() % 4);
            px[1] = static_cast<std::uint8_t>(y * 2 + rng() % 4);
            px[2] = static_cast<std::uint8_t>((x + y) + rng() % 4);
            px[3] = translucent && (x + y) % 7 == 0 ? static_cast<std::uint8_t>(rng() % 255) : 255;
        }
    }
    return p;
}

std::string png_of(const PixelBuffer& p) {
    const auto bytes = files::encode_png(p);
    return {bytes.begin(), bytes.end()};
}

std::string jpeg_of(const PixelBuffer& p) {
    tjhandle tj = tjInitCompress();
    unsigned char* out = nullptr;
    unsigned long size = 0;
    tjCompress2(tj, p.data.data(), static_cast<int>(p.width), 0, static_cast<int>(p.height),
                TJPF_RGBA, &out, &size, TJSAMP_420, 90, 0);
    std::string s(reinterpret_cast<char*>(out), size);
    tjFree(out);
    tjDestroy(tj);
    return s;
}

std::vector<std::string> chunk_types(const std::string& png) {
    std::vector<std::string> types;
    for (std::size_t at = 8; at + 8 <= png.size();) {
        const auto u = [&](std::size_t i) {
            return static_cast<std::uint32_t>(static_cast<unsigned char>(png[i]));
        };
        const std::uint32_t len = u(at) << 24 | u(at + 1) << 16 | u(at + 2) << 8 | u(at + 3);
        const std::string type = png.substr(at + 4, 4);
        if (types.empty() || types.back() != type) {
            types.push_back(type);
        }
        at += 12 + std::size_t{len};
    }
    return types;
}

const std::string MESSAGE = "Zażółć gęślą jaźń — ukryta wiadomość 😀\n";

// Runs the program traced and copies all of its memory as it ends, after every clean-up: what a
// core dump taken at the exit would hold. With `typed` set, standard input is a terminal and the
// password is typed there once the prompt shows; otherwise standard input is `input`.
std::string memory_at_exit(const std::vector<std::string>& args, const std::string& input,
                           const std::string& typed, const fs::path& dir, int& status) {
    const fs::path in = dir / ".stdin";
    const fs::path err = dir / ".stderr";
    put(in, input);
    put(err, "");
    int master = -1;
    int slave = -1;
    if (!typed.empty() && openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) {
        ADD_FAILURE() << "no pseudo-terminal";
        return {};
    }
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(typed.empty() ? open(in.c_str(), O_RDONLY) : slave, 0);
        dup2(open("/dev/null", O_WRONLY), 1);
        dup2(open(err.c_str(), O_WRONLY), 2);
        // The leak check at the end of a sanitized build traces the process itself.
        const char* asan = std::getenv("ASAN_OPTIONS");
        setenv("ASAN_OPTIONS",
               (std::string(asan != nullptr ? asan : "") + ":detect_leaks=0").c_str(), 1);
        ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
        exec_cli(args);
    }
    int st = 0;
    waitpid(pid, &st, 0);  // stopped at the exec
    ptrace(PTRACE_SETOPTIONS, pid, nullptr, PTRACE_O_TRACEEXIT | PTRACE_O_EXITKILL);
    ptrace(PTRACE_CONT, pid, nullptr, nullptr);
    if (!typed.empty()) {
        for (int wait = 0; wait < 1000 && slurp(err).empty(); ++wait) {
            usleep(10000);
        }
        const std::string line = typed + "\n";
        EXPECT_EQ(write(master, line.data(), line.size()), static_cast<ssize_t>(line.size()));
    }
    std::string memory;
    while (waitpid(pid, &st, 0) == pid && WIFSTOPPED(st)) {
        int deliver = WSTOPSIG(st);
        if (st >> 8 == (SIGTRAP | (PTRACE_EVENT_EXIT << 8))) {
            deliver = 0;
            std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
            const int mem = open(("/proc/" + std::to_string(pid) + "/mem").c_str(), O_RDONLY);
            std::string line;
            while (std::getline(maps, line)) {
                unsigned long from = 0;
                unsigned long to = 0;
                char perms[5] = {};
                // A sanitizer's shadow, terabytes of it, holds no bytes of the program's own.
                if (std::sscanf(line.c_str(), "%lx-%lx %4s", &from, &to, perms) == 3 &&
                    perms[0] == 'r' && to - from <= (1UL << 30)) {
                    std::string region(to - from, '\0');
                    const ssize_t got =
                        pread(mem, region.data(), region.size(), static_cast<off_t>(from));
                    memory.append(region, 0, got > 0 ? static_cast<std::size_t>(got) : 0);
                }
            }
            close(mem);
        }
        ptrace(PTRACE_CONT, pid, nullptr, deliver);
    }
    status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    if (master >= 0) {
        close(master);
        close(slave);
    }
    return memory;
}

// lumenquill-cli as a shell runs it: its own process group in the foreground of a
// pseudo-terminal that is the controlling terminal of a session led by a stand-in for the shell.
// Ctrl-C, Ctrl-\ and Ctrl-Z typed there signal it, and a stop really stops it (the group has a
// parent outside it, as under a shell). Standard input is the terminal; standard output and
// error are the terminal too, or files.
class TerminalSession {
  public:
    TerminalSession(const std::vector<std::string>& args, const fs::path& out,
                    const fs::path& err) {
        int slave = -1;
        if (openpty(&master_, &slave, nullptr, nullptr, nullptr) != 0) {
            ADD_FAILURE() << "no pseudo-terminal";
            return;
        }
        int report[2] = {-1, -1};
        EXPECT_EQ(pipe(report), 0);
        const pid_t leader = fork();
        if (leader == 0) {
            close(master_);
            close(report[0]);
            setsid();
            ioctl(slave, TIOCSCTTY, 0);
            const pid_t cli = fork();
            if (cli == 0) {
                setpgid(0, 0);
                while (tcgetpgrp(slave) != getpid()) {
                    usleep(1000);
                }
                const auto stream = [&](const fs::path& p) {
                    return p.empty() ? slave : open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
                };
                dup2(slave, 0);
                dup2(stream(out), 1);
                dup2(stream(err), 2);
                const rlimit no_core{0, 0};
                setrlimit(RLIMIT_CORE, &no_core);
                exec_cli(args);
            }
            setpgid(cli, cli);
            signal(SIGTTOU, SIG_IGN);
            tcsetpgrp(slave, cli);
            if (write(report[1], &cli, sizeof cli) != sizeof cli) {
                _exit(126);
            }
            int status = 0;
            waitpid(cli, &status, 0);
            _exit(WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status));
        }
        close(slave);
        close(report[1]);
        leader_ = leader;
        EXPECT_EQ(read(report[0], &cli_, sizeof cli_), static_cast<ssize_t>(sizeof cli_));
        close(report[0]);
        fcntl(master_, F_SETFL, O_NONBLOCK);
    }
    ~TerminalSession() {
        if (leader_ > 0) {
            kill(cli_, SIGKILL);
            waitpid(leader_, nullptr, 0);
        }
        close(master_);
    }
    TerminalSession(const TerminalSession&) = delete;
    TerminalSession& operator=(const TerminalSession&) = delete;

    pid_t cli() const { return cli_; }
    void type(const std::string& keys) const {
        EXPECT_EQ(write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    }
    bool echo() const {
        termios t{};
        tcgetattr(master_, &t);
        return (t.c_lflag & ECHO) != 0;
    }
    // True once `holds` does, false after ten seconds.
    template <typename F>
    static bool soon(F holds) {
        for (int wait = 0; wait < 1000; ++wait) {
            if (holds()) {
                return true;
            }
            usleep(10000);
        }
        return false;
    }
    bool stopped() const {
        std::ifstream stat("/proc/" + std::to_string(cli_) + "/stat");
        std::string line;
        std::getline(stat, line);
        const auto close_paren = line.rfind(')');
        return close_paren != std::string::npos && line.size() > close_paren + 2 &&
               line[close_paren + 2] == 'T';
    }
    // What the terminal showed so far: output, and echo of what was typed.
    std::string shown() {
        char buf[4096];
        ssize_t got = 0;
        while ((got = read(master_, buf, sizeof buf)) > 0) {
            shown_.append(buf, static_cast<std::size_t>(got));
        }
        return shown_;
    }
    // The exit status as a shell gives it (128 + signal); -1 if it does not end in ten seconds.
    int status() {
        int status = 0;
        if (!soon([&] {
                shown();
                return waitpid(leader_, &status, WNOHANG) == leader_;
            })) {
            return -1;
        }
        leader_ = -1;
        shown();
        return WEXITSTATUS(status);
    }

  private:
    int master_ = -1;
    pid_t leader_ = -1;
    pid_t cli_ = -1;
    std::string shown_;
};

}  // namespace

TEST_F(Cli, RoundTripEveryCoverKindWithAndWithoutPassword) {
    const PixelBuffer art = photo(96, 64, false);
    const struct {
        const char* name;
        fs::path cover;
    } covers[] = {
        {"png with partial transparency", file("translucent.png", png_of(photo(96, 64, true)))},
        {"16-bit png", TESTDATA / "images/png/pngsuite/basn2c16.png"},
        {"palette png", TESTDATA / "images/png/pngsuite/basn3p08.png"},
        {"24-bit bmp", file("art24.bmp", test_support::bmp_of(art, 24))},
        {"32-bit bmp", file("art32.bmp", test_support::bmp_of(art, 32))},
        {"jpeg", file("art.jpg", jpeg_of(art))},
    };
    const fs::path message = file("message.txt", MESSAGE);
    for (const auto& c : covers) {
        for (const std::string password : {"", "tajne hasło"}) {
            SCOPED_TRACE(std::string(c.name) + (password.empty() ? "" : ", with password"));
            const fs::path out = dir_ / "out.png";
            fs::remove(out);
            std::vector<std::string> args = {"hide", c.cover, message, "-o", out};
            if (!password.empty()) {
                args.emplace_back("--password-stdin");
            }
            const CliRun hidden = run(args, password + "\n");
            ASSERT_EQ(hidden.status, 0) << hidden.err;
            EXPECT_EQ(hidden.out, out.native() + "\n");
            EXPECT_EQ(chunk_types(slurp(out)), (std::vector<std::string>{"IHDR", "IDAT", "IEND"}));

            // Only the carrying LSBs may differ from the decoded cover.
            const auto before = files::read_image_file(c.cover).value();
            const auto after = files::read_image_file(out).value();
            ASSERT_EQ(before.data.size(), after.data.size());
            for (std::size_t i = 0; i < before.data.size(); ++i) {
                ASSERT_EQ(before.data[i] | 1, after.data[i] | 1) << i;
                if (i % 4 == 3 || before.data[i - i % 4 + 3] != 255) {
                    ASSERT_EQ(before.data[i], after.data[i]) << i;
                }
            }

            const CliRun revealed = run({"reveal", out, "--password-stdin"}, password);
            EXPECT_EQ(revealed.status, 0) << revealed.err;
            EXPECT_EQ(revealed.out, MESSAGE);
            if (!password.empty()) {
                const CliRun probe = run({"reveal", out});
                EXPECT_EQ(probe.status, 3);
                EXPECT_EQ(probe.err,
                          "Wiadomość wymaga hasła.\nPodaj hasło na standardowym wejściu z opcją "
                          "--password-stdin.\n");
                const CliRun wrong = run({"reveal", out, "--password-stdin"}, "Tajne hasło");
                EXPECT_EQ(wrong.status, 2);
                EXPECT_EQ(wrong.err, "Hasło jest nieprawidłowe lub dane zostały uszkodzone.\n");
            }
        }
    }
}

TEST_F(Cli, DefaultOutputBesideTheCoverAndASecondHideIsRefused) {
    const fs::path cover = file("kot.jpeg", jpeg_of(photo(64, 64, false)));
    const fs::path message = file("m.txt", "abc");
    const CliRun first = run({"hide", cover, message});
    ASSERT_EQ(first.status, 0) << first.err;
    const fs::path out = dir_ / "kot_lumenquill.png";
    EXPECT_EQ(first.out, out.native() + "\n");
    const std::string written = slurp(out);

    const CliRun second = run({"hide", cover, message});
    EXPECT_EQ(second.status, 1);
    EXPECT_EQ(second.err,
              "Nie zapisano obrazu: plik wynikowy już istnieje: " + out.native() + "\n");
    EXPECT_EQ(slurp(out), written);

    const CliRun info = run({"info", out});
    EXPECT_EQ(info.status, 0);
    EXPECT_EQ(info.out,
              "kot_lumenquill.png — 64 × 64 px\nPojemność: 1 536 B (1,50 KiB)\nNajdłuższa "
              "wiadomość: 1 522 B bez hasła, 1 474 B z hasłem.\nWiadomość bez hasła: 3 B.\n");
    // In English, with English numbers.
    const CliRun english = run({"--lang=en", "info", out});
    EXPECT_EQ(english.out,
              "kot_lumenquill.png — 64 × 64 px\nCapacity: 1,536 B (1.50 KiB)\nLongest message: "
              "1,522 B without a password, 1,474 B with one.\nMessage without a password: 3 B.\n");
}

// A phone photo stored on its side: the cover is hidden in as a viewer shows it, turned by its
// Exif orientation; info, which reads images for a message, keeps the stored order.
TEST_F(Cli, CoverIsHiddenInUprightByItsExifOrientation) {
    const std::string stored = jpeg_of(photo(48, 32, false));
    const auto tagged = test_support::with_app1(
        {reinterpret_cast<const std::uint8_t*>(stored.data()), stored.size()},
        test_support::exif_app1(true, 6));
    const fs::path cover = file("telefon.jpg", {tagged.begin(), tagged.end()});
    const fs::path out = dir_ / "out.png";
    const CliRun hidden = run({"hide", cover, file("m.txt", MESSAGE), "-o", out});
    ASSERT_EQ(hidden.status, 0) << hidden.err;

    const auto upright =
        files::read_image_file(cover, {.orientation = files::Orientation::Upright}).value();
    const auto written = files::read_image_file(out).value();
    EXPECT_EQ(written.width, 32U);
    EXPECT_EQ(written.height, 48U);
    ASSERT_EQ(written.data.size(), upright.data.size());
    for (std::size_t i = 0; i < written.data.size(); ++i) {
        ASSERT_EQ(written.data[i] | 1, upright.data[i] | 1) << i;
    }
    EXPECT_EQ(run({"reveal", out}).out, MESSAGE);
    const std::string info = run({"info", cover}).out;
    EXPECT_EQ(info.rfind("telefon.jpg — 48 × 32 px\n", 0), 0U) << info;
}

// Linux names are bytes: two covers whose names differ only in bytes that are not UTF-8 get
// two outputs with their own bytes. A script is given those bytes, so that it can open the
// file; a terminal shows U+FFFD instead.
TEST_F(Cli, OutputNameKeepsTheCoverStemsOwnBytes) {
    const fs::path message = file("m.txt", "abc");
    const std::string pixels = png_of(photo(32, 32, false));
    const std::string shown =
        "zdj\xEF\xBF\xBD"
        "cie_lumenquill.png";
    for (const std::string stem : {"zdj\xEA"
                                   "cie",
                                   "zdj\xE6"
                                   "cie"}) {
        const fs::path cover = file(stem + ".png", pixels);
        const fs::path out = dir_ / (stem + "_lumenquill.png");
        const CliRun r = run({"hide", cover, message});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, out.native() + "\n");
        EXPECT_TRUE(fs::exists(r.out.substr(0, r.out.size() - 1))) << r.err;
        const std::string info = run({"info", out}).out;
        EXPECT_EQ(info.rfind(shown + " — 32 × 32 px\n", 0), 0U) << info;

        fs::remove(out);
        const CliRun seen = run_on_terminal({"hide", cover, message});
        EXPECT_EQ(seen.status, 0) << seen.err;
        EXPECT_EQ(seen.out, (dir_ / shown).native() + "\r\n");
        EXPECT_TRUE(fs::exists(out));
    }
}

// --lang anywhere before "--" chooses the help's language; what a script reads (the output's
// path, the exit status) is the same in every language.
TEST_F(Cli, LangOptionChoosesTheLanguageOfTheHelpNotOfWhatScriptsRead) {
    const CliRun help = run({"--lang=en", "--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("lumenquill-cli — hides a text message", 0), 0U) << help.out;
    const CliRun hide_help = run({"hide", "--help", "--lang=en-GB"});
    EXPECT_EQ(hide_help.out.rfind("lumenquill-cli hide COVER MESSAGE_FILE", 0), 0U)
        << hide_help.out;
    EXPECT_NE(hide_help.out.find("Exit status: 0 written"), std::string::npos) << hide_help.out;
    // Polish chosen, or a language without a catalogue under a Polish environment: today's text.
    EXPECT_EQ(run({"--lang=pl", "--help"}).out, run({"--help"}).out);
    EXPECT_EQ(run({"--help", "--lang=xx"}).out, run({"--help"}).out);

    const fs::path cover = file("c.png", png_of(photo(16, 16, false)));
    const fs::path message = file("m.txt", "x");
    const CliRun hidden = run({"--lang=en", "hide", cover, message});
    EXPECT_EQ(hidden.status, 0) << hidden.err;
    EXPECT_EQ(hidden.out, (dir_ / "c_lumenquill.png").native() + "\n");
    EXPECT_EQ(run({"--lang=en", "hide", cover, message}).status,
              run({"--lang=pl", "hide", cover, message}).status);
    // After "--" it is a file's name like any other.
    EXPECT_EQ(run({"info", "--", "--lang=en"}).status, 1);
}

// The language is for people: errors follow it, while the exit status, and the written path
// on standard output that scripts read, do not.
TEST_F(Cli, ErrorsReadInTheChosenLanguageWhileStatusesAndOutputStay) {
    const fs::path small = file("small.png", png_of(photo(10, 10, false)));  // 37 B capacity
    const fs::path cover = file("cover.png", png_of(photo(40, 40, false)));
    const fs::path long_text = file("long.txt", std::string(24, 'x'));  // 24 + 14 = 38 B
    const fs::path fits = file("fits.txt", "x");
    const fs::path not_image = file("text.png", "plain words");
    const fs::path sealed = dir_ / "sealed.png";
    ASSERT_EQ(run({"hide", cover, fits, "-o", sealed, "--password-stdin"}, "right").status, 0);
    const struct {
        const char* what;
        std::vector<std::string> args;
        std::string input;
        int status;
        std::string err;
    } cases[] = {
        {"cover too small",
         {"hide", small, long_text},
         "",
         1,
         "Image not written: the cover image is too small.\nThe message with its header needs "
         "38 B, and the image holds only 37 B.\n"},
        {"endless message: English digit groups",
         {"hide", small, "/dev/zero"},
         "",
         1,
         "Image not written: the cover image is too small.\nThe message with its header needs "
         "more than 8,421,387 B, and the image holds only 37 B.\n"},
        {"cover not an image",
         {"hide", not_image, fits},
         "",
         1,
         "Could not load the image: This is not a PNG file (no PNG signature at its start).\n"},
        {"message typed where its file belongs",
         {"hide", cover, "Secret message"},
         "",
         1,
         "Could not load the message: there is no file “Secret message”. The second argument is "
         "a text file, or - for standard input.\n"},
        {"system error",
         {"hide", cover, dir_},
         "",
         1,
         "Could not load the message: Could not read the file from disk: this is a folder, not a "
         "file\n"},
        {"no message", {"reveal", cover}, "", 2, "No STEG header found.\n"},
        {"wrong password",
         {"reveal", sealed, "--password-stdin"},
         "wrong",
         2,
         "The password is wrong or the data is damaged.\n"},
        {"password needed",
         {"reveal", sealed},
         "",
         3,
         "The message needs a password.\nGive the password on standard input with "
         "--password-stdin.\n"},
        {"usage",
         {"hide", cover},
         "",
         64,
         "lumenquill-cli: hide needs two paths: the cover image and the message file (help: "
         "lumenquill-cli --help)\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> english{"--lang=en"};
        english.insert(english.end(), c.args.begin(), c.args.end());
        const CliRun en = run(english, c.input);
        EXPECT_EQ(en.status, c.status);
        EXPECT_EQ(en.err, c.err);
        const CliRun pl = run(c.args, c.input);
        EXPECT_EQ(pl.status, en.status);
        EXPECT_NE(pl.err, en.err);
        EXPECT_EQ(pl.out, en.out);
    }

    // Written: the same path on standard output in both languages.
    const fs::path message = file("m.txt", "hello");
    const CliRun en = run({"--lang=en", "hide", cover, message, "-o", dir_ / "en.png"});
    ASSERT_EQ(en.status, 0) << en.err;
    EXPECT_EQ(en.out, (dir_ / "en.png").native() + "\n");
    EXPECT_EQ(en.err, "");
    // And info reads in English, with English numbers.
    const CliRun info = run({"--lang=en", "info", cover});
    EXPECT_EQ(info.status, 0);
    EXPECT_NE(info.out.find("Capacity: 600 B (0.59 KiB)\n"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("Longest message: 586 B without a password, 538 B with one."),
              std::string::npos)
        << info.out;
}

TEST_F(Cli, RefusalsAndFailuresSayWhyAndWriteNothing) {
    const fs::path small = file("small.png", png_of(photo(10, 10, false)));  // 37 B capacity
    const fs::path cover = file("cover.png", png_of(photo(40, 40, false)));
    const fs::path empty = file("empty.txt", "");
    const fs::path long_text = file("long.txt", std::string(24, 'x'));  // 24 + 14 = 38 B
    const fs::path fits = file("fits.txt", std::string(23, 'x'));
    // Far beyond what the cover could hold, yet read whole for the exact figure.
    const fs::path far_too_long = file("hundred.txt", std::string(100, 'x'));
    const fs::path not_image = file("text.png", "to nie jest obraz");
    const fs::path huge = file("huge.txt", "");
    fs::resize_file(huge, std::uintmax_t{1} << 40);  // sparse: refused by its size, unread
    const struct {
        const char* what;
        std::vector<std::string> args;
        std::string input;
        int status;
        std::string err_starts;
    } cases[] = {
        {"empty text",
         {"hide", cover, empty},
         "",
         1,
         "Nie rozpoczęto ukrywania: tekst jest pusty.\n"},
        {"too little capacity",
         {"hide", small, long_text},
         "",
         1,
         "Nie zapisano obrazu: za mała pojemność.\nWiadomość wraz z nagłówkiem wymaga 38 B, a "
         "obraz mieści tylko 37 B.\n"},
        {"far too long",
         {"hide", small, far_too_long},
         "",
         1,
         "Nie zapisano obrazu: za mała pojemność.\nWiadomość wraz z nagłówkiem wymaga 114 B, a "
         "obraz mieści tylko 37 B.\n"},
        {"sealed needs 62 more",
         {"hide", small, fits, "--password-stdin"},
         "pw",
         1,
         "Nie zapisano obrazu: za mała pojemność."},
        {"endless device as the message",
         {"hide", small, "/dev/zero"},
         "",
         1,
         "Nie zapisano obrazu: za mała pojemność.\nWiadomość wraz z nagłówkiem wymaga ponad "
         "8 421 387 B, a obraz mieści tylko 37 B.\n"},
        {"terabyte message file",
         {"hide", cover, huge},
         "",
         1,
         "Nie zapisano obrazu: za mała pojemność.\nWiadomość wraz z nagłówkiem wymaga ponad "
         "549 755 813 899 B, a obraz mieści tylko 600 B.\n"},
        {"message typed where its file belongs",
         {"hide", cover, "Tajna wiadomość"},
         "",
         1,
         "Błąd wczytywania tekstu: nie ma pliku „Tajna wiadomość”. Drugi argument to plik tekstowy "
         "albo - dla wejścia standardowego.\n"},
        {"message file unreadable",
         {"hide", cover, dir_},
         "",
         1,
         "Błąd wczytywania tekstu: Błąd odczytu pliku z dysku: to jest folder, a nie plik\n"},
        {"cover not an image", {"hide", not_image, fits}, "", 1, "Błąd wczytywania obrazu: "},
        {"empty password piped in",
         {"hide", cover, fits, "--password-stdin"},
         "",
         1,
         "Nie rozpoczęto szyfrowania: nie wpisano hasła.\n"},
        {"password of one line end",
         {"hide", cover, fits, "--password-stdin"},
         "\r\n",
         1,
         "Nie rozpoczęto szyfrowania: nie wpisano hasła.\n"},
        {"reveal, no message", {"reveal", cover}, "", 2, "Nie znaleziono nagłówka STEG.\n"},
        {"reveal, too small",
         {"reveal", file("tiny.bmp", test_support::bmp_of(photo(6, 6, false), 24))},
         "",
         2,
         "Obraz jest za mały, aby zawierać nagłówek STEG.\n"},
        {"reveal, folder", {"reveal", dir_}, "", 1, "Błąd wczytywania obrazu: "},
        {"info, unreadable", {"info", not_image}, "", 1, "Błąd wczytywania obrazu: "},
    };
    for (const auto& c : cases) {
        const CliRun r = run(c.args, c.input);
        EXPECT_EQ(r.status, c.status) << c.what << ": " << r.err;
        EXPECT_EQ(r.err.substr(0, c.err_starts.size()), c.err_starts) << c.what;
        EXPECT_TRUE(r.out.empty()) << c.what;
    }
    // Nothing but the fixtures in the folder: no output, no temporary file.
    std::size_t files = 0;
    for (const auto& e : fs::directory_iterator(dir_)) {
        EXPECT_EQ(e.path().string().find("lumenquill"), std::string::npos) << e.path();
        ++files;
    }
    EXPECT_EQ(files, 9U);
}

// The window's import is given the same table: each file gives the same text, or is refused in
// the same words.
TEST_F(Cli, MessageFilesAreTakenOrRefusedAsTheWindowDoes) {
    const fs::path cover = file("c.png", png_of(photo(160, 160, false)));  // 9 600 B capacity
    for (const auto& c : test_support::message_file_cases()) {
        SCOPED_TRACE(c.name);
        const fs::path out = dir_ / (c.name + ".out.png");
        const CliRun r = run({"hide", cover, file(c.name, c.bytes), "-o", out});
        if (c.refusal.empty()) {
            ASSERT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(run({"reveal", out}).out, c.text);
            continue;
        }
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "Błąd wczytywania tekstu: " + c.refusal + "\n");
        EXPECT_FALSE(fs::exists(out));
    }
}

// A FIFO fed without end is read only up to a bound; the refusal gives the least that much
// input needs.
TEST_F(Cli, EndlessMessageStopsAtABound) {
    const fs::path cover = file("c.png", png_of(photo(16, 16, false)));
    const fs::path fifo = dir_ / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const pid_t writer = fork();
    if (writer == 0) {
        const int fd = open(fifo.c_str(), O_WRONLY);
        const std::string chunk(4096, 'x');
        while (write(fd, chunk.data(), chunk.size()) > 0) {
        }
        _exit(0);
    }
    const CliRun r = run({"hide", cover, fifo});
    kill(writer, SIGKILL);
    waitpid(writer, nullptr, 0);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err,
              "Nie zapisano obrazu: za mała pojemność.\nWiadomość wraz z nagłówkiem wymaga ponad "
              "8 421 387 B, a obraz mieści tylko 96 B.\n");
}

// Whatever allocation fails, in the reader, the codec or the writer, the answer is a message
// that says so and exit status 1, never an abort. Address-space limits and ASan's shadow memory
// exclude each other.
TEST_F(Cli, RunningOutOfMemoryIsAnErrorNeverAnAbort) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "address-space limits do not work under AddressSanitizer";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    GTEST_SKIP() << "address-space limits do not work under AddressSanitizer";
#endif
#endif
    const fs::path cover = file("c.png", png_of(photo(600, 600, false)));
    const fs::path message = file("m.txt", MESSAGE);
    const fs::path stego = dir_ / "s.png";
    ASSERT_EQ(run({"hide", cover, message, "-o", stego}).status, 0);
    bool command_ran_out = false;
    bool all_done = false;
    // Upwards in steps smaller than one pixel buffer, until every command has what it needs.
    for (rlim_t mib = 8; mib <= 64 && !all_done; ++mib) {
        all_done = true;
        for (const std::vector<std::string>& args :
             std::vector<std::vector<std::string>>{{"hide", cover, message, "-o", dir_ / "out.png"},
                                                   {"reveal", stego},
                                                   {"info", stego}}) {
            fs::remove(dir_ / "out.png");
            const CliRun r = spawn(
                args, {.input = "", .in = {}, .out = {}, .address_space = mib << 20, .env = {}});
            SCOPED_TRACE(args[0] + " in " + std::to_string(mib) + " MiB: " + r.err);
            all_done &= r.status == 0;
            if (r.status == 127) {
                continue;  // too little even to load the program
            }
            ASSERT_TRUE(r.status == 0 || r.status == 1);
            EXPECT_EQ(r.err.empty(), r.status == 0);
            // Which layer notices first depends on the build's allocation pattern; whichever
            // it is says that memory ran out, never that the file is bad.
            const bool said_memory = r.err.find("Za mało pamięci") != std::string::npos;
            EXPECT_EQ(said_memory, r.status == 1);
            command_ran_out |= said_memory;
        }
    }
    EXPECT_TRUE(all_done);
    EXPECT_TRUE(command_ran_out) << "no limit was reported as running out of memory";
}

// A signal while the output is written leaves neither the output nor its temporary file, and
// the caller still learns which signal ended the process: any signal, SIGKILL included, where
// the temporary file has no name; every signal that can be caught where it has one (as on a
// file system without unnamed files, which the second test variable stands for).
TEST_F(Cli, ASignalDuringTheWriteLeavesNothingBehind) {
    const fs::path cover = file("c.png", png_of(photo(64, 64, false)));
    const fs::path message = file("m.txt", "abc");
    const fs::path folder = dir_ / "wynik";
    fs::create_directory(folder);
    const std::string inside = folder.native() + "/";
    // The hide has its temporary file: named in the folder, or open without a name in it.
    const auto writing = [&](pid_t pid) {
        if (!fs::is_empty(folder)) {
            return true;
        }
        std::error_code ec;
        for (const auto& e : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
            if (fs::read_symlink(e.path(), ec).native().starts_with(inside)) {
                return true;
            }
        }
        return false;
    };
    const struct {
        bool named;
        int signal;
    } cases[] = {
        {false, SIGKILL}, {false, SIGQUIT}, {false, SIGUSR1}, {false, SIGALRM},
        {false, SIGINT},  {true, SIGINT},   {true, SIGTERM},  {true, SIGHUP},
        {true, SIGQUIT},  {true, SIGUSR1},  {true, SIGALRM},  {true, SIGXFSZ},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(strsignal(c.signal)) + (c.named ? ", named" : ", unnamed"));
        // The test hook holds the finished, synced file back from its name until the signal.
        Child child;
        child.program = LQ_CLI_PROBED_PATH;
        child.env = {"LUMENQUILL_TEST_PAUSE_BEFORE_COMMIT"};
        if (c.named) {
            child.env.emplace_back("LUMENQUILL_TEST_NAMED_TEMPORARY");
        }
        const pid_t pid = start({"hide", cover, message, "-o", folder / "out.png"}, child);
        for (int wait = 0; wait < 1000 && !writing(pid); ++wait) {
            usleep(10000);
        }
        EXPECT_TRUE(writing(pid));
        kill(pid, c.signal);
        const CliRun r = finish(pid, child);
        EXPECT_EQ(r.status, 128 + c.signal) << r.err;
        EXPECT_TRUE(fs::is_empty(folder));
        fs::remove_all(folder);
        fs::create_directory(folder);
    }
}

// When the crypto library itself fails, neither the password nor the image is blamed: the
// library's failure is told as such, with the general status, and nothing is written.
TEST_F(Cli, ACryptoLibraryFailureIsToldAsSuch) {
    const fs::path cover = file("c.png", png_of(photo(64, 64, false)));
    const fs::path message = file("m.txt", "tajne");
    const fs::path sealed = dir_ / "sealed.png";
    ASSERT_EQ(run({"hide", cover, message, "-o", sealed, "--password-stdin"}, "hasło\n").status, 0);
    const struct {
        const char* fault;
        std::vector<std::string> args;
        const char* err;
    } cases[] = {
        {"random",
         {"hide", cover, message, "-o", dir_ / "out.png", "--password-stdin"},
         "Błąd biblioteki kryptograficznej: Błąd generatora liczb losowych: RAND_bytes\n"},
        {"cipher",
         {"hide", cover, message, "-o", dir_ / "out.png", "--password-stdin"},
         "Błąd biblioteki kryptograficznej: Błąd inicjalizacji AES-GCM: EVP_EncryptInit_ex\n"},
        {"cipher",
         {"reveal", sealed, "--password-stdin"},
         "Błąd biblioteki kryptograficznej: Błąd inicjalizacji AES-GCM: EVP_DecryptInit_ex\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0] + ", " + c.fault);
        Child child;
        child.program = LQ_CLI_PROBED_PATH;
        child.input = "hasło\n";
        child.env = {std::string("LUMENQUILL_TEST_CRYPTO_FAULT=") + c.fault};
        const CliRun r = spawn(c.args, child);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, "");
        EXPECT_FALSE(fs::exists(dir_ / "out.png"));
    }
}

TEST_F(Cli, PasswordFromStandardInputLosesExactlyOneLineEnd) {
    const fs::path cover = file("c.png", png_of(photo(64, 64, false)));
    const fs::path message = file("m.txt", "sekret");
    ASSERT_EQ(
        run({"hide", cover, message, "--password-stdin", "-o", dir_ / "a.png"}, "pw\r\n").status,
        0);
    EXPECT_EQ(run({"reveal", dir_ / "a.png", "--password-stdin"}, "pw").out, "sekret");
    EXPECT_EQ(run({"reveal", dir_ / "a.png", "--password-stdin"}, "pw\n\n").status, 2);
}

// The window makes only UTF-8 passwords: a piped one in another code page (here windows-1250's
// "ł", as cmd's echo would send it) is refused before anything is written or read.
TEST_F(Cli, PasswordFromStandardInputMustBeUtf8) {
    const fs::path cover = file("c.png", png_of(photo(64, 64, false)));
    const fs::path message = file("m.txt", "sekret");
    const CliRun hidden =
        run({"hide", cover, message, "--password-stdin", "-o", dir_ / "a.png"}, "has\xB3o \r\n");
    EXPECT_EQ(hidden.status, 1);
    EXPECT_NE(hidden.err.find("nie jest tekstem UTF-8"), std::string::npos) << hidden.err;
    EXPECT_FALSE(fs::exists(dir_ / "a.png"));
    ASSERT_EQ(run({"hide", cover, message, "--password-stdin", "-o", dir_ / "b.png"}, "hasło \r\n")
                  .status,
              0);
    const CliRun revealed = run({"reveal", dir_ / "b.png", "--password-stdin"}, "has\xB3o \n");
    EXPECT_EQ(revealed.status, 1);
    EXPECT_NE(revealed.err.find("nie jest tekstem UTF-8"), std::string::npos) << revealed.err;
    EXPECT_EQ(run({"reveal", dir_ / "b.png", "--password-stdin"}, "hasło ").out, "sekret");
}

// A pseudo-terminal as standard input: the prompts come on standard error, nothing typed is
// echoed, and hide takes the password only when both entries agree.
TEST_F(Cli, PasswordFromATerminalIsPromptedWithoutEcho) {
    const fs::path cover = file("c.png", png_of(photo(64, 64, false)));
    const fs::path message = file("m.txt", "sekret");
    // Each of lines after its prompt, then `text` and the end of input (Ctrl-D).
    const auto typed = [&](const std::vector<std::string>& args,
                           const std::vector<std::string>& lines, const std::string& text = "") {
        int master = -1;
        int slave = -1;
        EXPECT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
        const fs::path err = dir_ / ".tty-stderr";
        const fs::path out = dir_ / ".tty-stdout";
        fs::remove(err);  // the prompts of an earlier run must not be taken for new ones
        const pid_t pid = fork();
        if (pid == 0) {
            dup2(slave, 0);
            dup2(open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 1);
            dup2(open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 2);
            close(master);
            exec_cli(args);
        }
        close(slave);
        // Type each line only once its prompt is shown, as a person would.
        const char* prompts[] = {"Hasło: ", "Powtórz hasło: "};
        for (std::size_t i = 0; i < lines.size(); ++i) {
            for (int wait = 0; wait < 500 && slurp(err).find(prompts[i]) == std::string::npos;
                 ++wait) {
                usleep(10000);
            }
            const std::string line = lines[i] + "\n";
            EXPECT_EQ(write(master, line.data(), line.size()), static_cast<ssize_t>(line.size()));
        }
        if (!text.empty()) {
            const std::string rest = text + "\x04";
            EXPECT_EQ(write(master, rest.data(), rest.size()), static_cast<ssize_t>(rest.size()));
        }
        int status = 0;
        // A program still waiting for input after ten seconds fails instead of hanging.
        for (int wait = 0; wait < 1000 && waitpid(pid, &status, WNOHANG) == 0; ++wait) {
            usleep(10000);
        }
        if (waitpid(pid, &status, WNOHANG) == 0) {
            ADD_FAILURE() << "still waiting for input";
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
        }
        std::string echoed;
        char buf[256];
        ssize_t got = 0;
        fcntl(master, F_SETFL, O_NONBLOCK);
        while ((got = read(master, buf, sizeof buf)) > 0) {
            echoed.append(buf, static_cast<std::size_t>(got));
        }
        close(master);
        for (const auto& line : lines) {
            EXPECT_EQ(echoed.find(line), std::string::npos) << "echoed: " << echoed;
        }
        return CliRun{WIFEXITED(status) ? WEXITSTATUS(status) : -1, slurp(out), slurp(err)};
    };
    const CliRun differ =
        typed({"hide", cover, message, "--password-stdin", "-o", dir_ / "x.png"}, {"abc", "abd"});
    EXPECT_EQ(differ.status, 1);
    EXPECT_EQ(differ.err,
              "Hasło: \nPowtórz hasło: \nNie rozpoczęto szyfrowania: wpisane hasła się różnią.\n");
    EXPECT_FALSE(fs::exists(dir_ / "x.png"));

    const CliRun hidden = typed({"hide", cover, message, "--password-stdin", "-o", dir_ / "a.png"},
                                {"tajne", "tajne"});
    ASSERT_EQ(hidden.status, 0) << hidden.err;
    const CliRun revealed = typed({"reveal", dir_ / "a.png", "--password-stdin"}, {"tajne"});
    EXPECT_EQ(revealed.status, 0) << revealed.err;
    EXPECT_EQ(revealed.out, "sekret");
    EXPECT_EQ(revealed.err, "Hasło: \n");
    // Without --password-stdin, asked for only because the message is sealed.
    const CliRun asked = typed({"reveal", dir_ / "a.png"}, {"tajne"});
    EXPECT_EQ(asked.status, 0) << asked.err;
    EXPECT_EQ(asked.out, "sekret");
    EXPECT_EQ(asked.err, "Hasło: \n");

    // With the password typed, the text may come from the same terminal.
    const CliRun both = typed({"hide", cover, "-", "--password-stdin", "-o", dir_ / "b.png"},
                              {"tajne", "tajne"}, "z terminala\n");
    ASSERT_EQ(both.status, 0) << both.err;
    EXPECT_EQ(typed({"reveal", dir_ / "b.png", "--password-stdin"}, {"tajne"}).out,
              "z terminala\n");
}

// Ctrl-C or Ctrl-\ at the prompt, or any other signal that ends the process there, leaves the
// terminal echoing, as it was found; the shell still learns which signal it was. (SIGPIPE is
// ignored throughout: a closed pipe is a write error like any other.)
TEST_F(Cli, ASignalAtThePasswordPromptGivesTheEchoBack) {
    const struct {
        const char* what;
        std::string keys;  // typed at the prompt, or
        int signal;        // sent to the process
        int status;
    } cases[] = {
        {"Ctrl-C", "\x03", 0, 128 + SIGINT},     {"Ctrl-\\", "\x1c", 0, 128 + SIGQUIT},
        {"SIGTERM", "", SIGTERM, 128 + SIGTERM}, {"SIGHUP", "", SIGHUP, 128 + SIGHUP},
        {"SIGUSR1", "", SIGUSR1, 128 + SIGUSR1}, {"SIGALRM", "", SIGALRM, 128 + SIGALRM},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path err = dir_ / ".tty-stderr";
        TerminalSession tty({"hide", dir_ / "c.png", dir_ / "m.txt", "--password-stdin"},
                            dir_ / ".tty-stdout", err);
        ASSERT_TRUE(TerminalSession::soon([&] { return slurp(err) == "Hasło: " && !tty.echo(); }));
        tty.type("pół hasła");
        if (c.signal != 0) {
            kill(tty.cli(), c.signal);
        } else {
            tty.type(c.keys);
        }
        EXPECT_EQ(tty.status(), c.status);
        EXPECT_TRUE(tty.echo());
        EXPECT_EQ(tty.shown().find("pół"), std::string::npos) << tty.shown();
    }
}

// Ctrl-Z at the prompt: the shell gets its echo back while the program is stopped; continued,
// the program turns echo off again, asks once more and takes the password.
TEST_F(Cli, StoppedAtThePasswordPromptTheTerminalEchoesUntilContinued) {
    const fs::path cover = file("c.png", png_of(photo(64, 64, false)));
    ASSERT_EQ(
        run({"hide", cover, file("m.txt", "sekret"), "--password-stdin", "-o", dir_ / "s.png"},
            "tajne")
            .status,
        0);
    const fs::path out = dir_ / ".tty-stdout";
    const fs::path err = dir_ / ".tty-stderr";
    TerminalSession tty({"reveal", dir_ / "s.png"}, out, err);
    ASSERT_TRUE(TerminalSession::soon([&] { return slurp(err) == "Hasło: " && !tty.echo(); }));
    tty.type("\x1a");
    ASSERT_TRUE(TerminalSession::soon([&] { return tty.stopped(); }));
    EXPECT_TRUE(tty.echo());
    kill(tty.cli(), SIGCONT);
    ASSERT_TRUE(
        TerminalSession::soon([&] { return slurp(err) == "Hasło: Hasło: " && !tty.echo(); }));
    tty.type("tajne\n");
    EXPECT_EQ(tty.status(), 0);
    EXPECT_EQ(slurp(out), "sekret");
    EXPECT_EQ(tty.shown().find("tajne"), std::string::npos) << tty.shown();
    EXPECT_TRUE(tty.echo());
}

// A password is at most 64 KiB: endless input stops there rather than exhausting memory. A NUL
// byte, which the window's field cannot hold, is refused when sealing but still opens what was
// sealed with one.
TEST_F(Cli, PasswordLengthIsCappedAndANulIsRefusedOnlyWhenHiding) {
    const fs::path cover = file("c.png", png_of(photo(64, 64, false)));
    const fs::path message = file("m.txt", "sekret");
    const std::string longest(65536, 'x');
    const std::string too_long =
        "Hasło ze standardowego wejścia ma ponad 65 536 B i zostało odrzucone.\n";
    const struct {
        const char* what;
        std::vector<std::string> args;
        std::string input;
        fs::path in;
        std::string err;
    } refused[] = {
        {"one byte too many",
         {"hide", cover, message, "--password-stdin", "-o", dir_ / "a.png"},
         longest + "x\n",
         {},
         too_long},
        {"one byte too many, reveal",
         {"reveal", cover, "--password-stdin"},
         longest + "x",
         {},
         too_long},
        {"endless input",
         {"hide", cover, message, "--password-stdin", "-o", dir_ / "a.png"},
         "",
         "/dev/zero",
         too_long},
        {"NUL",
         {"hide", cover, message, "--password-stdin", "-o", dir_ / "a.png"},
         std::string("ta\0jne\n", 7),
         {},
         "Nie rozpoczęto szyfrowania: hasło zawiera bajt zerowy (NUL), którego nie da się wpisać "
         "w oknie programu.\n"},
    };
    // Bounded, so that reading without end fails the test, not the machine; AddressSanitizer
    // reserves its shadow beyond any such bound.
    rlim_t bound = rlim_t{1} << 30;
#if defined(__SANITIZE_ADDRESS__)
    bound = RLIM_INFINITY;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    bound = RLIM_INFINITY;
#endif
#endif
    for (const auto& c : refused) {
        const CliRun r = spawn(
            c.args, {.input = c.input, .in = c.in, .out = {}, .address_space = bound, .env = {}});
        EXPECT_EQ(r.status, 1) << c.what;
        EXPECT_EQ(r.err, c.err) << c.what;
        EXPECT_TRUE(r.out.empty()) << c.what;
        EXPECT_FALSE(fs::exists(dir_ / "a.png")) << c.what;
    }

    const CliRun hidden =
        run({"hide", cover, message, "--password-stdin", "-o", dir_ / "b.png"}, longest + "\r\n");
    ASSERT_EQ(hidden.status, 0) << hidden.err;
    EXPECT_EQ(run({"reveal", dir_ / "b.png", "--password-stdin"}, longest).out, "sekret");

    // Sealed through the codec itself, as earlier versions of the program could.
    const std::string nul_password("ta\0jne", 6);
    const std::string text = "zapieczętowane";
    const auto packet = stego_codec::build_sealed_packet(
        {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}, nul_password);
    ASSERT_TRUE(packet);
    const auto carrier = stego_codec::embed_packet(photo(64, 64, false), packet.value());
    ASSERT_TRUE(carrier);
    const fs::path sealed = file("nul.png", png_of(carrier.value()));
    const CliRun revealed = run({"reveal", sealed, "--password-stdin"}, nul_password + "\n");
    EXPECT_EQ(revealed.status, 0) << revealed.err;
    EXPECT_EQ(revealed.out, text);
}

// A message or a file name holding control characters must not steer the terminal that shows
// it (set its title, clear it): there they are shown as code points. A pipe or file gets the
// exact bytes, as a script expects.
TEST_F(Cli, ControlCharactersReachATerminalOnlyAsVisibleText) {
    const std::string message =
        "Tytuł\x1b]0;PWNED\x07\x1b[2J\tkoniec\r\x7f\xC2\x9B \xC2\xA0\x01\r\n";
    const std::string shown =
        "Tytuł<U+001B>]0;PWNED<U+0007><U+001B>[2J\tkoniec<U+000D><U+007F><U+009B> \xC2\xA0"
        "<U+0001>\r\r\n";  // the terminal itself turns a line feed into "\r\n"
    const fs::path cover = file("c.png", png_of(photo(64, 64, false)));
    const fs::path named = file("zdj\x1b]0;X\x07.png", png_of(photo(64, 64, false)));
    const fs::path out = dir_ / "s.png";
    ASSERT_EQ(run({"hide", cover, file("m.txt", message), "-o", out}).status, 0);

    const CliRun piped = run({"reveal", out});
    EXPECT_EQ(piped.status, 0);
    EXPECT_EQ(piped.out, message);
    const CliRun seen = run_on_terminal({"reveal", out});
    EXPECT_EQ(seen.status, 0);
    EXPECT_EQ(seen.out, shown);

    EXPECT_EQ(run({"info", named}).out.rfind("zdj\x1b]0;X\x07.png — 64 × 64 px\n", 0), 0U);
    EXPECT_EQ(run_on_terminal({"info", named})
                  .out.rfind("zdj<U+001B>]0;X<U+0007>.png — 64 × 64 px\r\n", 0),
              0U);

    // An output named after the cover, and an error naming a file, on both streams.
    const fs::path written = dir_ / "zdj\x1b]0;X\x07_lumenquill.png";
    const CliRun hidden = run({"hide", named, dir_ / "m.txt"});
    EXPECT_EQ(hidden.out, written.native() + "\n");
    fs::remove(written);
    TerminalSession tty({"hide", named, dir_ / "m.txt"}, {}, {});
    EXPECT_EQ(tty.status(), 0);
    EXPECT_TRUE(fs::exists(written));
    const std::string printed = (dir_ / "zdj<U+001B>]0;X<U+0007>_lumenquill.png").native();
    EXPECT_EQ(tty.shown(), printed + "\r\n");
    TerminalSession refused({"hide", named, dir_ / "m.txt"}, {}, {});
    EXPECT_EQ(refused.status(), 1);
    EXPECT_EQ(refused.shown(),
              "Nie zapisano obrazu: plik wynikowy już istnieje: " + printed + "\r\n");
}

// Once used, a password is nowhere in the program's memory, piped or typed: no stdio buffer,
// no string left behind by growing, no stack slot.
TEST_F(Cli, NoPieceOfThePasswordOutlivesItsUse) {
    const fs::path cover = file("c.png", png_of(photo(64, 64, false)));
    const fs::path message = file("m.txt", "sekret");
    // A short one, and one longer than a hash block, which the key derivation hashes first.
    const std::string short_one = "Wx9#Lq2!Tz7@Rm4$Kp8%Hv3&Jn6*Bc5^";
    const std::string long_one =
        "Gd4(Yt8)Ns1_Qe6+Uw0=Ia7{Zo3}Fh9[Xr2]Vl5;Ek1:Cp8<Mj4>Sb6?Ty0~Wq3|Ln7";
    const struct {
        const char* what;
        std::string password;
        std::vector<std::string> args;
        bool typed;
    } cases[] = {
        {"hide, piped",
         short_one,
         {"hide", cover, message, "--password-stdin", "-o", dir_ / "o.png"},
         false},
        {"reveal, piped", short_one, {"reveal", dir_ / "s.png", "--password-stdin"}, false},
        {"reveal, typed", short_one, {"reveal", dir_ / "s.png"}, true},
        {"reveal, long, piped", long_one, {"reveal", dir_ / "l.png", "--password-stdin"}, false},
    };
    for (const auto& [name, password] : {std::pair{"s.png", short_one}, {"l.png", long_one}}) {
        ASSERT_EQ(
            run({"hide", cover, message, "--password-stdin", "-o", dir_ / name}, password).status,
            0);
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        int status = -1;
        const std::string memory = memory_at_exit(c.args, c.typed ? "" : c.password + "\n",
                                                  c.typed ? c.password : "", dir_, status);
        EXPECT_EQ(status, 0);
        ASSERT_GT(memory.size(), 1U << 20);
        for (std::size_t at = 0; at + 8 <= c.password.size(); ++at) {
            EXPECT_EQ(memory.find(c.password.substr(at, 8)), std::string::npos)
                << "bytes " << at << " to " << at + 7 << " of the password";
        }
    }
}

TEST_F(Cli, TextFromStandardInput) {
    const fs::path cover = file("c.png", png_of(photo(64, 64, false)));
    const CliRun hidden = run({"hide", cover, "-", "-o", dir_ / "a.png"}, MESSAGE);
    ASSERT_EQ(hidden.status, 0) << hidden.err;
    EXPECT_EQ(run({"reveal", dir_ / "a.png"}).out, MESSAGE);
    // A file named "-" is reached by its path.
    const CliRun named = run({"hide", cover, file("-", "plik"), "-o", dir_ / "b.png"}, "wejście");
    ASSERT_EQ(named.status, 0) << named.err;
    EXPECT_EQ(run({"reveal", dir_ / "b.png"}).out, "plik");
}

// A script must not take a lost path or text for a success.
TEST_F(Cli, AFailedWriteToStandardOutputIsAnError) {
    const fs::path cover = file("c.png", png_of(photo(64, 64, false)));
    const fs::path message = file("m.txt", "sekret");
    ASSERT_EQ(run({"hide", cover, message, "-o", dir_ / "s.png"}).status, 0);
    const std::vector<std::vector<std::string>> cases = {
        {"hide", cover, message},
        {"hide", cover, message, "-o", dir_ / "o.png"},
        {"reveal", dir_ / "s.png"},
        {"info", dir_ / "s.png"},
        {"--version"},
        {"info", "--help"},
    };
    for (const auto& args : cases) {
        const CliRun r = run(args, "", "/dev/full");
        EXPECT_EQ(r.status, 1) << args[0];
        EXPECT_EQ(r.err.rfind("Nie udało się zapisać na standardowe wyjście: ", 0), 0U) << r.err;
    }
    // A pipe whose reader has gone is the same failure, never a death by SIGPIPE after the
    // output was named.
    for (const auto& args : cases) {
        int ends[2];
        ASSERT_EQ(pipe(ends), 0);
        close(ends[0]);
        Child child;
        child.out_fd = ends[1];
        const CliRun r = spawn(args, child);
        close(ends[1]);
        EXPECT_EQ(r.status, 1) << args[0];
        EXPECT_EQ(r.err.rfind("Nie udało się zapisać na standardowe wyjście: ", 0), 0U) << r.err;
    }
    // A hide whose path was lost wrote nothing either, so the script's retry succeeds.
    for (const fs::path& out : {dir_ / "c_lumenquill.png", dir_ / "o.png"}) {
        EXPECT_FALSE(fs::exists(out)) << out;
        const CliRun retry = run({"hide", cover, message, "-o", out});
        EXPECT_EQ(retry.status, 0) << retry.err;
        EXPECT_EQ(retry.out, out.native() + "\n");
    }
}

// The system's refusals in our words, never its English: standard output closed by the caller
// (`>&-`), a socket given as the message file.
TEST_F(Cli, SystemErrorsAreToldInPolish) {
    const fs::path cover = file("c.png", png_of(photo(64, 64, false)));
    const fs::path message = file("m.txt", "sekret");
    const fs::path hidden = dir_ / "s.png";
    ASSERT_EQ(run({"hide", cover, message, "-o", hidden}).status, 0);

    const fs::path err = dir_ / "stderr";
    const pid_t pid = fork();
    if (pid == 0) {
        const int fe = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(fe, 2);
        close(1);
        execl(LQ_CLI_PATH, LQ_CLI_PATH, "reveal", hidden.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(
        slurp(err),
        "Nie udało się zapisać na standardowe wyjście: plik lub strumień nie jest otwarty.\n");

    const fs::path socket_path = dir_ / "gniazdo";
    const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socket_path.c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    const CliRun r = run({"hide", cover, socket_path});
    close(sock);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err,
              "Błąd wczytywania tekstu: Błąd odczytu pliku z dysku: nie da się tego otworzyć jak "
              "pliku (gniazdo lub brak urządzenia)\n");
}

TEST_F(Cli, RevealDecodesOnlyTheRowsItNeedsYetAnswersAsTheWholeImage) {
    // Translucent top rows carry nothing, so the first rows read hold no header.
    PixelBuffer tall = photo(50, 3000, false);
    for (std::size_t i = 0; i < 50 * 40; ++i) {
        tall.data[4 * i + 3] = 200;
    }
    const fs::path cover = file("tall.png", png_of(tall));
    std::string text;
    for (int i = 0; i < 1500; ++i) {
        text += "wiersz " + std::to_string(i) + "\n";
    }
    const fs::path message = file("m.txt", text);
    ASSERT_EQ(run({"hide", cover, message, "-o", dir_ / "out.png"}).status, 0);
    EXPECT_EQ(run({"reveal", dir_ / "out.png"}).out, text);

    // The rows after the message still count: a damaged file is refused as info refuses it.
    const std::string whole = slurp(dir_ / "out.png");
    std::string late_damage = whole;
    late_damage[whole.size() - 30] = static_cast<char>(late_damage[whole.size() - 30] ^ 0x10);
    for (const std::string& damaged : {whole.substr(0, whole.size() / 2), late_damage}) {
        const fs::path path = file("damaged.png", damaged);
        const CliRun revealed = run({"reveal", path});
        EXPECT_EQ(revealed.status, 1);
        EXPECT_TRUE(revealed.out.empty());
        EXPECT_EQ(revealed.err.rfind("Błąd wczytywania obrazu: Plik PNG jest uszkodzony", 0), 0U)
            << revealed.err;
        EXPECT_EQ(revealed.err, run({"info", path}).err);
    }
}

// Damage to the compressed pixels far past the message: reveal answers as info does, though the
// rows it decodes hold the whole message.
TEST_F(Cli, RevealRefusesPixelDataThatAWholeReadRefuses) {
    using test_support::PixelDamage;
    const fs::path cover = file("cover.png", png_of(photo(40, 100, false)));
    const fs::path message = file("m.txt", "Spotkajmy się o szóstej.");
    ASSERT_EQ(run({"hide", cover, message, "-o", dir_ / "out.png"}).status, 0);
    const auto carrier = files::read_image_file(dir_ / "out.png");
    ASSERT_TRUE(carrier.ok());
    for (const PixelDamage damage :
         {PixelDamage::None, PixelDamage::GarbageAfterRow20, PixelDamage::StreamCutShort,
          PixelDamage::BadFilterOnRow60, PixelDamage::BadAdler32, PixelDamage::EndsAtRow50,
          PixelDamage::TextBetweenIdats}) {
        const auto png = test_support::damaged_png(carrier.value(), damage);
        const fs::path path = file("damaged.png", std::string(png.begin(), png.end()));
        const CliRun revealed = run({"reveal", path});
        if (damage == PixelDamage::None) {
            EXPECT_EQ(revealed.status, 0) << revealed.err;
            EXPECT_EQ(revealed.out, "Spotkajmy się o szóstej.");
            continue;
        }
        const std::string what = test_support::damage_name(damage);
        EXPECT_EQ(revealed.status, 1) << what;
        EXPECT_TRUE(revealed.out.empty()) << what;
        EXPECT_EQ(revealed.err.rfind("Błąd wczytywania obrazu: Plik PNG jest uszkodzony", 0), 0U)
            << what << ": " << revealed.err;
        EXPECT_EQ(revealed.err, run({"info", path}).err) << what;
    }
}

TEST_F(Cli, UsageErrorsExit64WithAHint) {
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"ukryj"},
        {"hide"},
        {"hide", "a.png"},
        {"hide", "a.png", "b.txt", "-o"},
        {"reveal", "a.png", "--haslo"},
        {"info", "a.png", "--password-stdin"},
        {"reveal", "a.png", "b.png"},
        {"hide", "a.png", "b.txt", "-o", "out.jpg"},
        {"hide", "a.png", "b.txt", "-o", "out_noext"},
        {"hide", "a.png", "b.txt", "-o", "dir/.png"},
        {"hide", "a.png", "-", "--password-stdin"},
    };
    for (const auto& args : cases) {
        const CliRun r = run(args);
        EXPECT_EQ(r.status, 64);
        EXPECT_NE(r.err.find("lumenquill-cli --help"), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
    for (const char* command : {"hide", "reveal", "info"}) {
        const CliRun help = run({command, "--help"});
        EXPECT_EQ(help.status, 0);
        EXPECT_EQ(help.out.rfind(std::string("lumenquill-cli ") + command, 0), 0U) << help.out;
    }
    EXPECT_EQ(run({"--help"}).status, 0);
    EXPECT_EQ(run({"--version"}).out, "lumenquill-cli " LQ_EXPECTED_VERSION "\n");
    // The extension in any case is enough.
    const fs::path cover = file("c.png", png_of(photo(16, 16, false)));
    EXPECT_EQ(run({"hide", cover, file("m.txt", "x"), "-o", dir_ / "WYNIK.PnG"}).status, 0);
}
