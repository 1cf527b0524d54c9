// An ALSA sequencer that is there and does nothing, for Qtractor in a
// container without /dev/snd/seq: Qtractor starts no engine, audio included,
// when it cannot open the sequencer. Loaded with LD_PRELOAD, it answers
// every sequencer call Qtractor 0.9.31 makes on a handle; the calls on
// plain info records stay libasound's own. It has no clients, ports,
// subscriptions or events to report, and takes whatever it is sent.
//
//   cc -shared -fPIC -o alsa-seq-stand-in.so alsa-seq-stand-in.c
//
// Declared here with opaque pointers, so that it builds without ALSA's
// headers: a C symbol carries no types, and every argument is a pointer
// or an integer.

#include <errno.h>
#include <poll.h>
#include <unistd.h>

typedef struct standInSeq standInSeq;
struct standInSeq {
    int nextPort;
    // A pipe that nothing is written to: the descriptor Qtractor polls for
    // events never becomes readable.
    int events[2];
};

static standInSeq theSeq;

#define EXPORTED __attribute__((visibility("default")))

EXPORTED int snd_seq_open(standInSeq** seq, const char* name, int streams, int mode)
{
    (void)name, (void)streams, (void)mode;
    if (theSeq.events[0] == 0 && pipe(theSeq.events) != 0)
        return -errno;
    *seq = &theSeq;
    return 0;
}

EXPORTED int snd_seq_close(standInSeq* seq) { return (void)seq, 0; }
// The first client number ALSA gives an application.
EXPORTED int snd_seq_client_id(standInSeq* seq) { return (void)seq, 128; }
EXPORTED int snd_seq_set_client_name(standInSeq* seq, const char* name) { return (void)seq, (void)name, 0; }

EXPORTED int snd_seq_create_simple_port(standInSeq* seq, const char* name, unsigned caps, unsigned type)
{
    (void)name, (void)caps, (void)type;
    return seq->nextPort++;
}

EXPORTED int snd_seq_delete_simple_port(standInSeq* seq, int port) { return (void)seq, (void)port, 0; }
EXPORTED int snd_seq_get_port_info(standInSeq* seq, int port, void* info) { return (void)seq, (void)port, (void)info, 0; }
EXPORTED int snd_seq_set_port_info(standInSeq* seq, int port, void* info) { return (void)seq, (void)port, (void)info, 0; }

// Nothing else is on this sequencer.
EXPORTED int snd_seq_get_any_client_info(standInSeq* seq, int client, void* info)
{
    return (void)seq, (void)client, (void)info, -ENOENT;
}
EXPORTED int snd_seq_get_any_port_info(standInSeq* seq, int client, int port, void* info)
{
    return (void)seq, (void)client, (void)port, (void)info, -ENOENT;
}
EXPORTED int snd_seq_query_next_client(standInSeq* seq, void* info) { return (void)seq, (void)info, -ENOENT; }
EXPORTED int snd_seq_query_next_port(standInSeq* seq, void* info) { return (void)seq, (void)info, -ENOENT; }
EXPORTED int snd_seq_query_port_subscribers(standInSeq* seq, void* subs) { return (void)seq, (void)subs, -ENOENT; }
EXPORTED int snd_seq_subscribe_port(standInSeq* seq, void* sub) { return (void)seq, (void)sub, 0; }
EXPORTED int snd_seq_unsubscribe_port(standInSeq* seq, void* sub) { return (void)seq, (void)sub, 0; }

EXPORTED int snd_seq_alloc_queue(standInSeq* seq) { return (void)seq, 0; }
EXPORTED int snd_seq_free_queue(standInSeq* seq, int queue) { return (void)seq, (void)queue, 0; }
EXPORTED int snd_seq_control_queue(standInSeq* seq, int queue, int type, int value, void* event)
{
    return (void)seq, (void)queue, (void)type, (void)value, (void)event, 0;
}
EXPORTED int snd_seq_get_queue_status(standInSeq* seq, int queue, void* status)
{
    return (void)seq, (void)queue, (void)status, 0;
}
EXPORTED int snd_seq_get_queue_tempo(standInSeq* seq, int queue, void* tempo)
{
    return (void)seq, (void)queue, (void)tempo, 0;
}
EXPORTED int snd_seq_set_queue_tempo(standInSeq* seq, int queue, void* tempo)
{
    return (void)seq, (void)queue, (void)tempo, 0;
}
EXPORTED int snd_seq_set_queue_timer(standInSeq* seq, int queue, void* timer)
{
    return (void)seq, (void)queue, (void)timer, 0;
}

// One descriptor to poll, which never has an event: Qtractor's MIDI input
// thread only waits out its poll timeouts. Without one, Qtractor watches an
// uninitialised descriptor for port changes.
EXPORTED int snd_seq_poll_descriptors_count(standInSeq* seq, short events) { return (void)seq, (void)events, 1; }
EXPORTED int snd_seq_poll_descriptors(standInSeq* seq, struct pollfd* fds, unsigned space, short events)
{
    if (space < 1)
        return 0;
    fds[0].fd = seq->events[0];
    fds[0].events = events;
    fds[0].revents = 0;
    return 1;
}
EXPORTED int snd_seq_event_input(standInSeq* seq, void** event)
{
    (void)seq;
    *event = 0;
    return -EAGAIN;
}
EXPORTED int snd_seq_event_input_pending(standInSeq* seq, int fetch) { return (void)seq, (void)fetch, 0; }
EXPORTED int snd_seq_event_output(standInSeq* seq, void* event) { return (void)seq, (void)event, 0; }
EXPORTED int snd_seq_event_output_direct(standInSeq* seq, void* event) { return (void)seq, (void)event, 0; }
EXPORTED int snd_seq_drain_output(standInSeq* seq) { return (void)seq, 0; }
EXPORTED int snd_seq_drop_input(standInSeq* seq) { return (void)seq, 0; }
EXPORTED int snd_seq_drop_output(standInSeq* seq) { return (void)seq, 0; }
EXPORTED int snd_seq_remove_events(standInSeq* seq, void* remove) { return (void)seq, (void)remove, 0; }
