// Linked with one whole library and what that library names: the link succeeds only when every
// call it makes is into a library it names.
int main()
{
    return 0;
}
