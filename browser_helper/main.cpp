// browser_helper: the off-screen host of web pages for the live web-page source.
// The native library starts it with one end of a socket pair; until the web-page
// source exists it only answers its version and exits.
#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("browser_helper protocol 1\n");
            return 0;
        }
    }
    std::fprintf(stderr, "[BrowserHelper] no page host requested\n");
    return 2;
}
