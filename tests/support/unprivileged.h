#pragma once

// File permissions do not bind root, and the tests run as root in CI. A test
// of permissions therefore starts with QP_GTEST_AS_UNPRIVILEGED_USER() or
// QP_QTEST_AS_UNPRIVILEGED_USER(): run as root, the test runs again in a child
// process of the same test program as the user "nobody" and takes the child's
// result; run as anyone else, it simply goes on. The child makes its own
// temporary files; when the build folder is closed to other users, it runs a
// copy of the test program (the project's libraries are linked statically).

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

namespace testsupport {

// Whether any user may run the program: every folder on its path is open to
// others, and the file may be read and run by them.
inline bool OthersMayRun(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || (st.st_mode & (S_IROTH | S_IXOTH)) != (S_IROTH | S_IXOTH))
        return false;
    for (std::string::size_type cut = path.rfind('/'); cut != std::string::npos && cut > 0;
         cut = path.rfind('/', cut - 1)) {
        if (::stat(path.substr(0, cut).c_str(), &st) != 0 || !(st.st_mode & S_IXOTH)) return false;
    }
    return true;
}

// Copies the program into a new folder open to others; returns the copy's
// path, or "" on failure.
inline std::string CopyForOthers(const std::string& exe) {
    char folder[] = "/tmp/qp-unprivileged-XXXXXX";
    if (!::mkdtemp(folder) || ::chmod(folder, 0755) != 0) return std::string();
    const std::string copy = std::string(folder) + "/test-program";
    const int in = ::open(exe.c_str(), O_RDONLY | O_CLOEXEC);
    const int out = ::open(copy.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0755);
    struct stat st {};
    bool ok = in >= 0 && out >= 0 && ::fstat(in, &st) == 0;
    for (off_t done = 0; ok && done < st.st_size;) {
        const ssize_t n = ::sendfile(out, in, &done, size_t(st.st_size - done));
        ok = n > 0;
    }
    if (in >= 0) ::close(in);
    if (out >= 0) ::close(out);
    return ok ? copy : std::string();
}

// -1 when not running as root. Otherwise runs this test program with `args`
// as the user nobody and returns its exit status (0: passed).
inline int RerunAsUnprivilegedUser(const std::vector<std::string>& args) {
    if (::geteuid() != 0) return -1;
    const passwd* user = ::getpwnam("nobody");
    if (!user) {
        std::fprintf(stderr, "no user \"nobody\" to run the test as\n");
        return 126;
    }
    const uid_t uid = user->pw_uid;
    gid_t gid = user->pw_gid;
    if (const group* g = ::getgrnam("nogroup")) gid = g->gr_gid;
    char self[4096];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return 126;
    self[n] = '\0';
    std::string exe = self;
    const bool copied = !OthersMayRun(exe);
    if (copied) exe = CopyForOthers(exe);
    if (exe.empty()) return 126;
    std::vector<char*> argv{exe.data()};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t pid = ::fork();
    if (pid < 0) return 126;
    if (pid == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0) ::_exit(125);
        // A working folder closed to nobody would break relative paths.
        if (::access(".", R_OK | X_OK) != 0 && ::chdir("/tmp") != 0) ::_exit(125);
        ::execv(exe.c_str(), argv.data());
        ::_exit(127);
    }
    int status = 0;
    pid_t waited;
    while ((waited = ::waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
    }
    if (copied) {
        ::unlink(exe.c_str());
        ::rmdir(exe.substr(0, exe.rfind('/')).c_str());
    }
    if (waited < 0) return 126;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace testsupport

// GoogleTest: the child runs only the current test.
#define QP_GTEST_AS_UNPRIVILEGED_USER()                                                           \
    do {                                                                                          \
        const ::testing::TestInfo* qpTest =                                                       \
            ::testing::UnitTest::GetInstance()->current_test_info();                              \
        const int qpStatus = ::testsupport::RerunAsUnprivilegedUser(                              \
            {std::string("--gtest_filter=") + qpTest->test_suite_name() + "." + qpTest->name()}); \
        if (qpStatus >= 0) {                                                                      \
            ASSERT_EQ(qpStatus, 0)                                                                \
                << "the test failed when run as the user nobody (output above)";                  \
            return;                                                                               \
        }                                                                                         \
    } while (false)

// Qt Test: the child runs only the current test function (and data row).
#define QP_QTEST_AS_UNPRIVILEGED_USER()                                                            \
    do {                                                                                           \
        std::string qpTest = QTest::currentTestFunction();                                         \
        if (QTest::currentDataTag()) qpTest += std::string(":") + QTest::currentDataTag();         \
        const int qpStatus = ::testsupport::RerunAsUnprivilegedUser({qpTest});                     \
        if (qpStatus >= 0) {                                                                       \
            QVERIFY2(qpStatus == 0, "the test failed when run as the user nobody (output above)"); \
            return;                                                                                \
        }                                                                                          \
    } while (false)
