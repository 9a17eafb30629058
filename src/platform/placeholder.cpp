namespace p8 { void platformPlaceholder() {} }
