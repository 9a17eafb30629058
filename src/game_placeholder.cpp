// Keeps the game library non-empty while its folders fill up.
namespace p8 { void gamePlaceholder() {} }
