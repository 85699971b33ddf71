// The catalogue on a real PostgreSQL server of the test's own (initdb and pg_ctl into a
// temporary directory, on a free port): two quarrow-cli processes adding the same releases at
// once record each of them once, and a check on one machine finds what another catalogued.
// PostgreSQL refuses to run as root, so under root the server runs as "nobody".

#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include "support/ZipFixtures.h"

using namespace quarrow::test;

namespace {

QString ServerBinDir() {
    const QDir root(QStringLiteral("/usr/lib/postgresql"));
    QStringList versions = root.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (auto it = versions.crbegin(); it != versions.crend(); ++it) {
        const QString bin = root.filePath(*it + QStringLiteral("/bin"));
        if (QFile::exists(bin + QStringLiteral("/initdb")) && QFile::exists(bin + QStringLiteral("/pg_ctl"))) return bin;
    }
    return {};
}

// A port nothing listens on now: the one the system gives a socket bound to port 0.
quint16 FreePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return 0;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    quint16 port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

struct Ran {
    int exitCode = -1;
    QString out, err;
};

Ran RunProgram(const QString& program, const QStringList& args, int timeoutMs = 120000) {
    QProcess p;
    p.setWorkingDirectory(QStringLiteral("/"));
    p.start(program, args);
    Ran ran;
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
    }
    ran.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    ran.out = QString::fromUtf8(p.readAllStandardOutput());
    ran.err = QString::fromUtf8(p.readAllStandardError());
    return ran;
}

class CatalogueServer : public ::testing::Test {
protected:
    void SetUp() override {
        bin = ServerBinDir();
        if (bin.isEmpty()) GTEST_SKIP() << "PostgreSQL's initdb and pg_ctl are not installed (Debian package postgresql)";
        if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL")))
            GTEST_SKIP() << "Qt's PostgreSQL driver is not installed (Debian package libqt6sql6-psql)";
        ASSERT_TRUE(dir.isValid());
        // The server's user must reach its directory.
        QFile::setPermissions(dir.path(), QFileDevice::Permissions(0x7777));
        data = dir.filePath(QStringLiteral("data"));
        port = FreePort();
        ASSERT_NE(port, 0);
        Ran r = server("initdb", {"-D", data, "-U", "quarrow", "--auth=trust", "-E", "UTF8", "--no-sync"});
        ASSERT_EQ(r.exitCode, 0) << r.out.toStdString() << r.err.toStdString();
        r = server("pg_ctl", {"-D", data, "-l", dir.filePath("server.log"), "-w", "-t", "60", "-o",
                              QStringLiteral("-p %1 -k %2 -c listen_addresses=127.0.0.1 -c fsync=off").arg(port).arg(dir.path()),
                              "start"});
        ASSERT_EQ(r.exitCode, 0) << r.out.toStdString() << r.err.toStdString();
        started = true;
        url = QStringLiteral("postgresql://quarrow@127.0.0.1:%1/postgres").arg(port);
        work = dir.filePath(QStringLiteral("work"));
        ASSERT_TRUE(QDir().mkpath(work));
    }
    void TearDown() override {
        if (started) server("pg_ctl", {"-D", data, "-w", "-m", "immediate", "stop"});
    }

    // A program of the server, as a user PostgreSQL accepts.
    Ran server(const QString& program, const QStringList& args) {
        const QString path = bin + QLatin1Char('/') + program;
        if (::geteuid() == 0) return RunProgram(QStringLiteral("runuser"), QStringList{"-u", "nobody", "--", path} + args);
        return RunProgram(path, args);
    }

    // quarrow-cli with a configuration directory of its own: a machine of the team.
    Ran cli(const QString& host, const QStringList& args) {
        const QString config = dir.filePath(host);
        QDir().mkpath(config);
        return RunProgram(QStringLiteral(QUARROW_BIN_DIR "/quarrow-cli"), QStringList{"--config-dir", config} + args);
    }
    void startCli(QProcess& p, const QString& host, const QStringList& args) {
        const QString config = dir.filePath(host);
        QDir().mkpath(config);
        p.start(QStringLiteral(QUARROW_BIN_DIR "/quarrow-cli"), QStringList{"--config-dir", config} + args);
    }

    int rows(const QString& where = QString()) {
        int count = -1;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("count"));
            db.setHostName(QStringLiteral("127.0.0.1"));
            db.setPort(port);
            db.setUserName(QStringLiteral("quarrow"));
            db.setDatabaseName(QStringLiteral("postgres"));
            EXPECT_TRUE(db.open());
            QSqlQuery q(db);
            EXPECT_TRUE(q.exec(QStringLiteral("SELECT count(*), count(DISTINCT sha256) FROM releases") + where));
            if (q.next()) {
                count = q.value(0).toInt();
                EXPECT_EQ(q.value(1).toInt(), count) << "a release recorded twice";
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("count"));
        return count;
    }

    QString release(const QString& name, int n) {
        const QString path = work + QLatin1Char('/') + name;
        EXPECT_TRUE(MakeZip(path, {{"file_id.diz", QStringLiteral("Release %1\r\n").arg(n).toLatin1()},
                                   {"release.nfo", "nfo\r\n"},
                                   {"DATA.BIN", QByteArray(100 + n, char('a' + n % 26))}}));
        return path;
    }

    QTemporaryDir dir;
    QString bin, data, url, work;
    quint16 port = 0;
    bool started = false;
};

TEST_F(CatalogueServer, TwoProcessesAddingTheSame200ReleasesRecordEachOnce) {
    QStringList archives;
    for (int i = 0; i < 200; ++i) archives << release(QStringLiteral("rel%1.zip").arg(i, 3, 10, QLatin1Char('0')), i);
    QProcess one, two;
    // One from the first archive on, the other from the last: they meet in the middle.
    QStringList reversed(archives.crbegin(), archives.crend());
    startCli(one, "hostA", QStringList{"catalog", "--catalog", url, "add"} + archives);
    startCli(two, "hostB", QStringList{"catalog", "--catalog", url, "add"} + reversed);
    ASSERT_TRUE(one.waitForFinished(180000));
    ASSERT_TRUE(two.waitForFinished(180000));
    EXPECT_EQ(one.exitCode(), 0) << one.readAllStandardError().toStdString();
    EXPECT_EQ(two.exitCode(), 0) << two.readAllStandardError().toStdString();
    EXPECT_EQ(rows(), 200);
    // Between them every release was added once; the other saw it as released.
    const QStringList lines = QString::fromUtf8(one.readAllStandardOutput() + two.readAllStandardOutput())
                                  .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    EXPECT_EQ(lines.size(), 400);
    EXPECT_EQ(lines.filter(QStringLiteral("  added to the catalogue")).size(), 200);
    EXPECT_EQ(lines.filter(QStringLiteral("  already released as ")).size(), 200);
}

TEST_F(CatalogueServer, ACheckOnOneMachineFindsAReleaseCataloguedFromAnother) {
    // Both machines name the server in their settings.
    for (const char* host : {"hostA", "hostB"}) {
        QDir().mkpath(dir.filePath(host));
        ASSERT_TRUE(WriteAll(dir.filePath(host) + "/quarrow.ini", ("[checks]\ncatalog=" + url + "\n").toUtf8()));
    }
    const QString released = release("grp-tool.zip", 1);
    const QString fresh = release("fresh.zip", 2);
    Ran r = cli("hostB", {"catalog", "add", released});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // Machine A has its own copy, renamed and under another comment.
    const QString copy = work + "/renamed.zip";
    ASSERT_TRUE(MakeZip(copy, {{"DATA.BIN", QByteArray(101, 'b')}, {"file_id.diz", "Release 1\r\n"}, {"release.nfo", "nfo\r\n"}},
                        "uploaded at another board"));
    r = cli("hostA", {"check", copy, fresh});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.out.contains(copy + "  already released as grp-tool.zip on ")) << r.out.toStdString() << r.err.toStdString();
    EXPECT_FALSE(r.out.contains(fresh + "  already released")) << r.out.toStdString();
    EXPECT_EQ(rows(), 1);
    // A password in the setting is refused, never used.
    r = cli("hostA", {"catalog", "--catalog", QStringLiteral("postgresql://quarrow:secret@127.0.0.1:%1/postgres").arg(port), "add", fresh});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("keep it in ~/.pgpass or PGPASSWORD")) << r.err.toStdString();
    EXPECT_FALSE(r.err.contains("secret"));
    EXPECT_EQ(rows(), 1);
}

}  // namespace
