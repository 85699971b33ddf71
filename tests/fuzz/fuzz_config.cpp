// The four configuration files read from the input's bytes. Read, written and read again,
// they must be written the same way twice: nothing read is lost or changed by a save.

#include "FuzzSupport.h"
#include "core/AppState.h"
#include "core/Config.h"
#include "core/Ui.h"

using namespace quarrow;
using namespace quarrow::fuzz;

namespace {

class QuietStatus : public StatusUi {
public:
    void SetStatus(const QString&) override {}
    void processEvents() override {}
    MsgAnswer messageBox(const MessageBox&) override { return MsgAnswer::Ok; }
};

const char* const kFiles[] = {"quarrow.cfg", "nfo.cfg", "shitlist.cfg", "paths.cfg"};

QByteArray Saved(const QString& dir) {
    QByteArray all;
    for (const char* name : kFiles) all += ReadFile(dir + QLatin1Char('/') + name) + '\0';
    return all;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString dir = FreshDir();
    const QByteArray input = Bytes(data, size);
    // The first line is the work directory, which reading creates: kept inside the scratch
    // directory so that the fuzzer makes no folders elsewhere.
    WriteFile(dir + QStringLiteral("/quarrow.cfg"),
              QFile::encodeName(dir + QStringLiteral("/work")) + "\r\n" + input);
    for (const char* name : {kFiles[1], kFiles[2], kFiles[3]})
        WriteFile(dir + QLatin1Char('/') + name, input);

    QuietStatus ui;
    AppState state;
    state.ConfigDir = dir;
    state.HomeDir = dir;
    LoadConfig(state, ui);
    FUZZ_CHECK(SaveConfig(state, ui));
    const QByteArray first = Saved(dir);

    AppState again;
    again.ConfigDir = dir;
    again.HomeDir = dir;
    LoadConfig(again, ui);
    FUZZ_CHECK(again.NfoList == state.NfoList);
    FUZZ_CHECK(again.Shitlist == state.Shitlist);
    FUZZ_CHECK(again.Favorites == state.Favorites);
    FUZZ_CHECK(SaveConfig(again, ui));
    FUZZ_CHECK(Saved(dir) == first);
    return 0;
}
