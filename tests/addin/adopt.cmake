# Test suites of this piece are added here.
