// A peer that overflows a signed integer: built like every program of the
// tree, so that in a build with UndefinedBehaviorSanitizer the sanitizer
// finds it. Prints the sum and ends with 0 otherwise.
#include <climits>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    // From the command line, so that no compiler folds it away.
    int value = INT_MAX - 1;
    const int step = argc > 1 ? std::atoi(argv[1]) : 2;
    value += step;
    std::printf("%d\n", value);
    return 0;
}
