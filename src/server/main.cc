// kez-server: the back-office HTTP server. Takes no arguments; see README for settings.
int main() { return 0; }
