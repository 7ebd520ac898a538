// A module that exports something, but not the entry point.

extern "C" __attribute__((visibility("default"))) int dazzSomethingElse();

extern "C" int dazzSomethingElse()
{
    return 1;
}
