// Keeps the library non-empty while its first module is written.
namespace { [[maybe_unused]] int placeholder_richtext = 0; }
