#include <cstdio>

int main() {
    std::puts("quillmere: the game's screens are not part of this build yet; "
              "run scripts/test.sh to exercise the story engine and game flow.");
    return 0;
}
