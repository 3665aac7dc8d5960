// Keeps the test support library non-empty while it has no other source.
namespace orv_test_support {
int version() { return 1; }
}
