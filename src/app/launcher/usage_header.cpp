// Writes the usage text of quarrow-cli's command table as a C string for the launcher, which
// prints it without loading Qt or the program:  quarrow-cli-usage OUT.h
#include <cstdio>

#include "app/cli/CommandTable.h"

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    std::FILE* out = std::fopen(argv[1], "w");
    if (!out) return 1;
    std::fputs("// Made by quarrow-cli-usage from the command table; not edited by hand.\n"
               "static const char kUsageText[] =\n",
               out);
    const QByteArray text = quarrow::cli::UsageText().toUtf8();
    std::fputs("    \"", out);
    for (const char c : text) {
        if (c == '\n')
            std::fputs("\\n\"\n    \"", out);
        else if (c == '"' || c == '\\')
            std::fprintf(out, "\\%c", c);
        else if ((unsigned char)c < 0x20 || (unsigned char)c >= 0x7f)
            std::fprintf(out, "\\%03o", (unsigned char)c);
        else
            std::fputc(c, out);
    }
    std::fputs("\";\n", out);
    return std::fclose(out) == 0 ? 0 : 1;
}
