// The plug-in example of the manual's chapter for plug-in authors: its code and
// its build command are taken from the page itself, built, loaded and called the
// way the plug-in protocol calls them.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextDocumentFragment>
#include <cstdint>

#include "platform/plugin_host.h"

namespace {

// The text of <pre id="ID"> on the page, with its character references resolved.
QString PreformattedBlock(const QString& page, const QString& id) {
    const QRegularExpression re(QStringLiteral("<pre id=\"%1\">(.*?)</pre>").arg(id),
                                QRegularExpression::DotMatchesEverythingOption);
    const auto m = re.match(page);
    if (!m.hasMatch()) return {};
    return QTextDocumentFragment::fromHtml(QStringLiteral("<pre>") + m.captured(1) +
                                           QStringLiteral("</pre>"))
        .toPlainText();
}

}  // namespace

TEST(ManualExample, BuildsAndRunsAsThePageSays) {
    QFile pageFile(qEnvironmentVariable("QP_SOURCE_DIR") +
                   QStringLiteral("/doc/hilfe/plugin-autoren.html"));
    ASSERT_TRUE(pageFile.open(QIODevice::ReadOnly)) << pageFile.fileName().toStdString();
    const QString page = QString::fromUtf8(pageFile.readAll());
    const QString code = PreformattedBlock(page, QStringLiteral("beispiel-quelltext"));
    const QString command = PreformattedBlock(page, QStringLiteral("beispiel-befehl")).trimmed();
    ASSERT_TRUE(code.contains(QStringLiteral("pluginrun"))) << "no example code on the page";
    ASSERT_TRUE(command.startsWith(QStringLiteral("gcc "))) << command.toStdString();

    QTemporaryDir dir;
    QFile source(dir.filePath(QStringLiteral("zeilennummern.c")));
    ASSERT_TRUE(source.open(QIODevice::WriteOnly));
    source.write(code.toUtf8());
    source.close();
    // The page's command, as a reader would type it; warnings count as faults.
    QProcess gcc;
    gcc.setWorkingDirectory(dir.path());
    gcc.setProcessChannelMode(QProcess::MergedChannels);
    gcc.start(QStringLiteral("sh"), {QStringLiteral("-c"), command + QStringLiteral(" -Werror")});
    ASSERT_TRUE(gcc.waitForFinished(60000));
    ASSERT_EQ(gcc.exitCode(), 0) << gcc.readAll().toStdString();

    const QByteArray library = QFile::encodeName(dir.filePath(QStringLiteral("Zeilennummern.dll")));
    void* handle = dlopen(library.constData(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();
    using TextFn = const char* (*)();
    using KindFn = std::int32_t (*)();
    using RunFn = const char* (*)(const char*);
    auto name = reinterpret_cast<TextFn>(dlsym(handle, "pluginname"));
    auto description = reinterpret_cast<TextFn>(dlsym(handle, "plugindescription"));
    auto kind = reinterpret_cast<KindFn>(dlsym(handle, "pluginbackvalue"));
    auto run = reinterpret_cast<RunFn>(dlsym(handle, "pluginrun"));
    ASSERT_TRUE(name && description && kind && run);
    // Nothing but the four entry points is visible.
    EXPECT_EQ(dlsym(handle, "aufraeumen"), nullptr);

    // The menu caption the page promises.
    const QString caption = QString::fromLatin1(name()) + QStringLiteral(" | ") +
                            QString::fromLatin1(description()) + QStringLiteral(" | ") +
                            platform::PluginKindText(kind());
    EXPECT_TRUE(page.contains(QStringLiteral("&bdquo;") + caption + QStringLiteral("&ldquo;")))
        << caption.toStdString();
    EXPECT_EQ(platform::PluginNameFromCaption(caption), QString::fromLatin1(name()));

    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"rot\r\ngr\xFCn", "1: rot\r\n2: gr\xFCn"},
        {"", "1: "},
        {"a\r\n\r\nb\r\n", "1: a\r\n2: \r\n3: b\r\n4: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_STREQ(run(c.in), c.out);
    }
    // Many lines: the buffer is sized for every number.
    std::string many;
    for (int i = 0; i < 12000; ++i) many += "x\r\n";
    const std::string result = run(many.c_str());
    EXPECT_TRUE(result.ends_with("x\r\n12001: ")) << result.substr(result.size() - 20);
    EXPECT_EQ(dlclose(handle), 0);
}
