/* The yardstick for the driver's ping benchmark: a bare Unix-socket server that serves one
 * connection at a time over the same socket loop as the driver (accept, read 64 KiB chunks
 * until the first line feed, write the line back, close), with nothing else around it.
 * Usage: bench_desktop_driver_echo_server <socket path>; it runs until it is killed. */
#define _GNU_SOURCE
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

enum { chunkBytes = 65536, maxLineBytes = 4194304 };

static void serve(int connection, char* buffer) {
    size_t size = 0;
    char* lineEnd = NULL;
    while (lineEnd == NULL) {
        const ssize_t count = recv(connection, buffer + size, chunkBytes, 0);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            return;
        }
        lineEnd = memchr(buffer + size, '\n', (size_t)count);
        size += (size_t)count;
        if (size > maxLineBytes) {
            return;
        }
    }
    const size_t length = (size_t)(lineEnd - buffer) + 1;
    size_t written = 0;
    while (written < length) {
        const ssize_t count = send(connection, buffer + written, length - written, MSG_NOSIGNAL);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            return;
        }
        written += (size_t)count;
    }
}

int main(int argc, char** argv) {
    if (argc < 2 || strlen(argv[1]) >= sizeof(((struct sockaddr_un*)0)->sun_path)) {
        fprintf(stderr, "usage: %s <socket path>\n", argv[0]);
        return 1;
    }
    struct sockaddr_un address;
    memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    strcpy(address.sun_path, argv[1]);
    unlink(argv[1]);
    const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener < 0 || bind(listener, (const struct sockaddr*)&address, sizeof address) != 0 ||
        listen(listener, 16) != 0) {
        perror("listen");
        return 1;
    }
    char* buffer = malloc(maxLineBytes + chunkBytes);
    if (buffer == NULL) {
        return 1;
    }
    for (;;) {
        const int connection = accept4(listener, NULL, NULL, SOCK_CLOEXEC);
        if (connection < 0) {
            continue;
        }
        serve(connection, buffer);
        close(connection);
    }
}
