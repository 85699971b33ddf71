#pragma once

// The handlers of quarrow-cli's commands that run the desktop program's operations (test,
// process, extract, the changes, the listing, delete/copy/move) and its viewers (contents,
// preview, render). Each returns the exit status.

#include "app/cli/Command.h"

namespace quarrow::cli {

int RunTest(Command& cmd);
int RunProcess(Command& cmd);
int RunExtract(Command& cmd);
int RunAddDiz(Command& cmd);
int RunAdd(Command& cmd);
int RunComment(Command& cmd);
int RunList(Command& cmd);
int RunDelete(Command& cmd);
int RunCopy(Command& cmd);
int RunMove(Command& cmd);
int RunContents(Command& cmd);
int RunPreview(Command& cmd);
int RunRender(Command& cmd);
int RunDraftDiz(Command& cmd);

}  // namespace quarrow::cli
