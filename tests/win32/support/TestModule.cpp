// A tiny loadable library for the LoadLibraryA tests.
extern "C" __attribute__((visibility("default"))) int OstrelleTestAnswer(int x) {
    return x * 2 + 1;
}
