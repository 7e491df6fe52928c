/*
 * Runs a Python SMTP server as a child process and talks to it over two pipes and a shared folder.
 * The constructor builds the command line, spawns the interpreter and waits on the child's
 * standard output for the port number. After that the child's standard input serves only as a
 * lifeline: Stop closes it and the child is expected to end. Messages and Raw never speak to the
 * process; they read what it has left in the folder.
 */
#include "platform/mail/testing/SmtpTestServer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace qv::testing {
namespace {

using namespace std::chrono_literals;

// Debian's aiosmtpd belongs to the system interpreter; QV_PYTHON names another.
std::string PythonInterpreter() {
  if (const char* chosen = std::getenv("QV_PYTHON"); chosen != nullptr && *chosen != '\0') return chosen;
  if (access("/usr/bin/python3", X_OK) == 0) return "/usr/bin/python3";
  return "python3";
}

// Collects output until a line break, end of file or 20 seconds, then parses whatever has arrived.
// Text that is no number, or no text at all, gives -1, which the constructor treats as a failed
// start.
int ReadPort(int fd) {
  std::string line;
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    pollfd p{fd, POLLIN, 0};
    // A quiet 200 ms slice and an interrupted poll both come back here, so the deadline is looked
    // at again instead of blocking in read.
    if (poll(&p, 1, 200) <= 0) continue;
    char buffer[64];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    // End of file means the child has gone without printing a full line; waiting longer would
    // bring nothing.
    if (n <= 0) break;
    line.append(buffer, static_cast<size_t>(n));
  }
  try {
    return std::stoi(line);
  } catch (const std::exception&) {
    return -1;
  }
}

}  // namespace

SmtpTestServer::SmtpTestServer(const Options& options) : dir_("qv-smtp-") {
  const std::string script = QV_SMTP_TEST_SERVER_SCRIPT;
  std::vector<std::string> args = {PythonInterpreter(), script, "--dir", dir_.Path().string(),
                                   "--tls", options.tls};
  if (options.certificate != nullptr) {
    args.insert(args.end(), {"--cert", options.certificate->CertFile(), "--key",
                             options.certificate->KeyFile()});
  }
  if (!options.user.empty()) args.insert(args.end(), {"--user", options.user, "--password", options.password});
  if (!options.holdFile.empty()) args.insert(args.end(), {"--hold", options.holdFile});
  if (!options.refusal.empty()) args.insert(args.end(), {"--refusal", options.refusal, "--auth-plain-ok"});

  int in[2];
  int out[2];
  // Close-on-exec keeps the original pipe ends out of the child, which gets just the copies made
  // on 0 and 1. If it inherited the write end of its own input, closing input_ here would never
  // show it an end of file.
  if (pipe2(in, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  if (pipe2(out, O_CLOEXEC) != 0) {
    close(in[0]);
    close(in[1]);
    throw std::runtime_error("pipe");
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  std::vector<char*> argv;
  // argv points into the strings of args, so args must stay unchanged until the spawn has
  // returned.
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const int rc = posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent drops the child's ends; while it held out[1] open, ReadPort could not see the end
  // of file of a dead child.
  close(in[0]);
  close(out[1]);
  input_ = in[1];
  // A constructor that throws runs no destructor, so the remaining descriptors are closed by hand
  // here, and by Stop in the port check below.
  if (rc != 0) {
    close(out[0]);
    close(input_);
    input_ = -1;
    pid_ = -1;
    throw std::runtime_error("cannot start " + args[0]);
  }
  port_ = ReadPort(out[0]);
  close(out[0]);
  if (port_ <= 0) {
    Stop();
    throw std::runtime_error("the test SMTP server did not start (is python3-aiosmtpd installed?)");
  }
}

SmtpTestServer::~SmtpTestServer() { Stop(); }

std::vector<nlohmann::json> SmtpTestServer::Messages() const {
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(dir_.Path())) {
    if (entry.path().extension() == ".json") files.push_back(entry.path());
  }
  // Directory order is unspecified; the zero-padded names put the messages back in order of
  // arrival.
  std::sort(files.begin(), files.end());
  std::vector<nlohmann::json> messages;
  for (const auto& file : files) messages.push_back(nlohmann::json::parse(std::ifstream(file)));
  return messages;
}

// File numbers start at 1, so index 0 reads 0001.eml. A file that does not exist gives an empty
// string.
std::string SmtpTestServer::Raw(size_t index) const {
  char name[32];
  std::snprintf(name, sizeof name, "%04zu.eml", index + 1);
  std::ifstream in(dir_.Path() / name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Allows the child about one second (50 waits of 20 ms) to end by itself, then kills it and reaps
// it so that no zombie stays behind. Both members are reset on the way, which makes a second call
// harmless.
void SmtpTestServer::Stop() {
  if (input_ >= 0) {
    close(input_);  // the server ends when its input closes
    input_ = -1;
  }
  if (pid_ <= 0) return;
  for (int i = 0; i < 50; ++i) {
    if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
      pid_ = -1;
      return;
    }
    std::this_thread::sleep_for(20ms);
  }
  kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

}  // namespace qv::testing
