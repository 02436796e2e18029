// Linked into the WebAssembly tests only: the C library there declares
// mount and umount2 but has neither. Every mount fails as it does for a
// user who may not mount, so the tests that need one skip themselves.

#include <cerrno>

extern "C" {

int mount(const char*, const char*, const char*, unsigned long, const void*) {
    errno = EPERM;
    return -1;
}

int umount2(const char*, int) {
    errno = EPERM;
    return -1;
}

} // extern "C"
