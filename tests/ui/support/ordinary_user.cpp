#include "ui/support/ordinary_user.h"

#include <grp.h>
#include <errno.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTest>
#include <string>
#include <vector>

namespace velquist {

int RunCaseAsOrdinaryUser() {
    if (geteuid() != 0) return -1;
    constexpr uid_t kNobody = 65534;
    // Under /tmp, which every user can reach, whatever the build folder's parents allow.
    std::string folder = "/tmp/velquist-user-XXXXXX";
    if (mkdtemp(folder.data()) == nullptr || chown(folder.c_str(), kNobody, kNobody) != 0) {
        return 126;
    }
    QByteArray testCase = QTest::currentTestFunction();
    if (const char* tag = QTest::currentDataTag(); tag != nullptr && *tag != '\0') {
        testCase += ':';
        testCase += tag;
    }

    // Everything the child needs is made before the fork: after it, only calls that are safe
    // in a copy of a threaded process.
    const auto replaced = [](const std::string& text) {
        for (const char* name : {"VELQUIST_TEST_TMP=", "XDG_CONFIG_HOME=", "HOME=",
                                 "XDG_DATA_HOME=", "XDG_RUNTIME_DIR="}) {
            if (text.rfind(name, 0) == 0) return true;
        }
        return false;
    };
    std::vector<std::string> environment;
    for (char** variable = environ; *variable != nullptr; ++variable) {
        if (!replaced(*variable)) environment.emplace_back(*variable);
    }
    environment.push_back("VELQUIST_TEST_TMP=" + folder);
    environment.push_back("XDG_CONFIG_HOME=" + folder + "/config");
    environment.push_back("HOME=" + folder);
    std::vector<char*> envp;
    for (std::string& text : environment) envp.push_back(text.data());
    envp.push_back(nullptr);
    const QByteArray program = QFile::encodeName(QCoreApplication::applicationFilePath());
    std::vector<char*> argv{const_cast<char*>(program.constData()), testCase.data(), nullptr};

    const pid_t child = fork();
    if (child < 0) return 126;
    if (child == 0) {
        if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(125);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    QDir(QString::fromStdString(folder)).removeRecursively();
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace velquist
