#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace apitest {

// A slow uplink in front of the loopback server: a relay on 127.0.0.1 that passes what the client
// sends at a limited rate and the answers at full speed, so an upload takes a while and the client
// reads its file part bit by bit, as over a phone's connection. One connection at a time; it stops
// with the object (within its poll interval).
class SlowLink {
public:
    SlowLink(int serverPort, std::size_t bytesPerTick, std::chrono::milliseconds tick)
        : serverPort_(serverPort), bytesPerTick_(bytesPerTick), tick_(tick) {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        const int small = 16 * 1024;  // a small window, so little of the upload waits in buffers
        ::setsockopt(listener_, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0;
        socklen_t length = sizeof address;
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener_, 4) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            ::close(listener_);
            throw std::runtime_error("slow link: cannot listen");
        }
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { serve(); });
    }

    ~SlowLink() {
        stop_ = true;
        thread_.join();
        ::close(listener_);
    }

    std::string baseUrl() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

private:
    bool readable(int fd) const {
        pollfd p{fd, POLLIN, 0};
        return ::poll(&p, 1, 20) > 0;
    }

    void serve() {
        while (!stop_) {
            if (!readable(listener_)) continue;
            const int client = ::accept(listener_, nullptr, nullptr);
            if (client < 0) continue;
            const int server = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            address.sin_port = htons(static_cast<std::uint16_t>(serverPort_));
            if (::connect(server, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) relay(client, server);
            ::close(server);
            ::close(client);
        }
    }

    void relay(int client, int server) {
        std::vector<char> buffer(64 * 1024);
        bool clientOpen = true;
        while (!stop_) {
            pollfd fds[2] = {{client, static_cast<short>(clientOpen ? POLLIN : 0), 0}, {server, POLLIN, 0}};
            if (::poll(fds, 2, 20) <= 0) continue;
            if (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) {
                const ssize_t n = ::recv(server, buffer.data(), buffer.size(), 0);
                if (n <= 0) return;
                if (::send(client, buffer.data(), static_cast<std::size_t>(n), MSG_NOSIGNAL) != n) return;
            }
            if (clientOpen && (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) {
                const ssize_t n = ::recv(client, buffer.data(), bytesPerTick_, 0);
                if (n <= 0) {
                    clientOpen = false;
                    ::shutdown(server, SHUT_WR);
                    continue;
                }
                if (::send(server, buffer.data(), static_cast<std::size_t>(n), MSG_NOSIGNAL) != n) return;
                std::this_thread::sleep_for(tick_);
            }
        }
    }

    int serverPort_;
    std::size_t bytesPerTick_;
    std::chrono::milliseconds tick_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace apitest
