/*
 * Runs a private GLib main context on one thread and hands work to it as idle sources that each
 * run once. The same thread owns the session bus connection, which sessionBus opens on first use
 * and the destructor flushes and releases before the loop quits. sessionBusIsKnown is checked
 * first, so that no bus daemon is launched.
 */
#include "platform/desktop/GLibLoop.hpp"

#include <gio/gio.h>

#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace platform::desktop {

struct GLibLoop::Thread {
    GMainLoop* loop = nullptr;
    std::thread thread;
};

namespace {

struct Work {
    std::function<void()> work;
};

gboolean runWork(gpointer data) {
    // G_SOURCE_REMOVE makes the source run once; GLib then calls freeWork, which deletes the Work
    // box.
    static_cast<Work*>(data)->work();
    return G_SOURCE_REMOVE;
}

void freeWork(gpointer data) { delete static_cast<Work*>(data); }

}  // namespace

GLibLoop& GLibLoop::shared() {
    // Never destroyed: the thread serves the program to its last moment.
    static GLibLoop* loop = new GLibLoop();
    return *loop;
}

GLibLoop::GLibLoop() : context_(g_main_context_new()), thread_(std::make_unique<Thread>()) {
    thread_->loop = g_main_loop_new(context_, FALSE);
    GMainContext* context = context_;
    GMainLoop* loop = thread_->loop;
    // Only the raw pointers are captured, not this.
    thread_->thread = std::thread([context, loop] {
        g_main_context_push_thread_default(context);
        g_main_loop_run(loop);
        // What was handed over after the end runs now, so that every
        // waiting caller returns.
        while (g_main_context_iteration(context, FALSE)) {
        }
        g_main_context_pop_thread_default(context);
    });
}

GLibLoop::~GLibLoop() {
    // Queued behind earlier work, so the quit comes after it; the bus is flushed and released on
    // its own thread.
    invoke([this] {
        if (bus_) {
            g_dbus_connection_flush_sync(bus_, nullptr, nullptr);
            g_object_unref(bus_);
            bus_ = nullptr;
        }
        g_main_loop_quit(thread_->loop);
    });
    if (thread_->thread.joinable()) thread_->thread.join();
    g_main_loop_unref(thread_->loop);
    g_main_context_unref(context_);
}

void GLibLoop::invoke(std::function<void()> work) {
    GSource* source = g_idle_source_new();
    // g_idle_source_new gives G_PRIORITY_DEFAULT_IDLE; default priority runs handed work among
    // other default sources, not after them.
    g_source_set_priority(source, G_PRIORITY_DEFAULT);
    g_source_set_callback(source, runWork, new Work{std::move(work)}, freeWork);
    g_source_attach(source, context_);
    // Once attached, the context holds its own reference, so the source lives until it has run.
    g_source_unref(source);
}

void GLibLoop::invokeAndWait(const std::function<void()>& work) {
    std::mutex mutex;
    std::condition_variable done;
    // The flag guards the wait against spurious wake-ups; the mutex and condition live on this
    // frame, which stays until the work has set it.
    bool finished = false;
    invoke([&] {
        work();
        std::lock_guard lock(mutex);
        finished = true;
        done.notify_one();
    });
    std::unique_lock lock(mutex);
    done.wait(lock, [&] { return finished; });
}

GDBusConnection* GLibLoop::sessionBus() {
    // Only the first call tries; a failure is remembered and later calls answer null.
    if (busTried_) return bus_;
    busTried_ = true;
    GError* error = nullptr;
    // No session bus is started for us (GLib would launch one through
    // dbus-launch on an X display).
    if (!sessionBusIsKnown()) {
        busError_ = "no session bus (DBUS_SESSION_BUS_ADDRESS is not set)";
        return nullptr;
    }
    // Our own connection: its signals are delivered to this thread.
    gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (address) {
        bus_ = g_dbus_connection_new_for_address_sync(
            address,
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, &error);
        g_free(address);
    }
    if (!bus_) {
        busError_ = error ? error->message : "no session bus";
        if (error) g_error_free(error);
        return nullptr;
    }
    // The program keeps running if the bus connection closes.
    g_dbus_connection_set_exit_on_close(bus_, FALSE);
    return bus_;
}

bool sessionBusIsKnown() {
    const char* given = g_getenv("DBUS_SESSION_BUS_ADDRESS");
    if (given && *given) return true;
    // Only the socket's presence is checked, not whether anything listens on it.
    gchar* socket = g_build_filename(g_get_user_runtime_dir(), "bus", nullptr);
    const bool present = g_file_test(socket, G_FILE_TEST_EXISTS);
    g_free(socket);
    return present;
}

}  // namespace platform::desktop
