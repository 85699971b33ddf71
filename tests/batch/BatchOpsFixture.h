/*
 * A derived test creates its archives through the helpers, puts their paths in state.Dolist and
 * runs an operation on the session. Calls pass through the scripted engine, which holds a plain
 * pointer to the real one, while the window fake points at the same state the session uses. The
 * helpers report failures with EXPECT and still return the path, so a test continues after a
 * failed setup step.
 */
#pragma once

// The fixture of the batch-operation tests: a temporary directory, the program state, the
// window fake and the real engine behind a recording ScriptedEngine, joined in a Session.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <memory>
#include <optional>

#include "batch/Session.h"
#include "support/FakeUi.h"
#include "support/ScriptedEngine.h"
#include "support/ZipFixtures.h"

namespace quarrow::test {

class BatchOpsFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(real) << "no zip engine";
        ui.state = &state;
        state.HomeDir = dir.path();
        engine = std::make_unique<ScriptedEngine>(real.get());
        // Comes last because the session is built from *engine, which does not exist until the
        // line above has run.
        session.emplace(state, ui, *engine);
    }

    QString path(const QString& name) const { return dir.filePath(name); }

    QString makeArchive(const QString& name, const QVector<FixtureEntry>& entries,
                        const QByteArray& comment = {}) {
        const QString p = path(name);
        EXPECT_TRUE(MakeZip(p, entries, comment)) << p.toStdString();
        return p;
    }
    // A good archive of a few small entries.
    QString goodArchive(const QString& name) {
        // The second entry's name contains the archive's name, so rows from different archives can
        // be told apart: A.ZIP holds data/A.ZIP.txt.
        return makeArchive(name, {{QStringLiteral("FILE_ID.DIZ"), "the description\r\n"},
                                  {QStringLiteral("data/") + name + QStringLiteral(".txt"),
                                   QByteArray(5000, 'd')}});
    }
    QString copyCorpus(const QString& relative, const QString& name) {
        const QString p = path(name);
        // QFile::copy does not overwrite, so an earlier file of that name has to go first.
        QFile::remove(p);
        EXPECT_TRUE(QFile::copy(Corpus(relative), p)) << relative.toStdString();
        // The copy takes over the source's permissions; a read-only corpus file would otherwise
        // give an archive that cannot be changed.
        QFile::setPermissions(p, QFile::permissions(p) | QFileDevice::WriteOwner);
        return p;
    }
    QStringList contentsNames() const {
        QStringList names;
        for (const ContentsRow& row : ui.contents)
            names << (row.path.isEmpty() ? row.name : row.path + QLatin1Char('/') + row.name);
        return names;
    }
    // The window returned to idle after a batch.
    void expectIdle() const {
        EXPECT_FALSE(ui.statusFrameVisible);
        EXPECT_TRUE(ui.controlsEnabled);
        // Matches exactly one disable and one enable, so it fits a test that has run a single
        // batch.
        EXPECT_EQ(ui.controlsHistory, (QVector<bool>{false, true}));
        EXPECT_TRUE(state.Dolist.isEmpty());
    }

    QTemporaryDir dir;
    AppState state;
    FakeUi ui;
    std::unique_ptr<ZipEngine> real = createZipEngine();
    std::unique_ptr<ScriptedEngine> engine;
    std::optional<Session> session;
};

}  // namespace quarrow::test
