#include <cstdio>

int main(int, char**) {
    std::puts("Mirravel Vond: this build has no launch sequence yet.");
    return 0;
}
