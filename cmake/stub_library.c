// A shared library that exports nothing the program looks for: it stands in for a system
// library that is present but unusable, to check that the program then reports the feature
// as unavailable instead of failing.
int orvo_stub_library_marker(void)
{
    return 0;
}
