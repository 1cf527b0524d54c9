/* Records JACK ports into a 32-bit float WAV file, bit for bit (jack_rec of
 * Debian 13's jack-example-tools writes 32-bit integers, and Debian 13 has no
 * jack_capture). Recording starts with the first cycle in which the JACK
 * transport rolls, and stops after SECONDS of rolling.
 *
 *   ombrel_jack_float_capture SECONDS OUT.wav PORT...
 *
 * Its client is "ombrel_capture", with one input "inputN" per PORT,
 * connected to it. Exits 0 when OUT.wav is written, 1 on any error. */
#include <jack/jack.h>
#include <jack/transport.h>
#include <sndfile.h>

#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

enum { maxPorts = 8 };
static jack_client_t* client;
static jack_port_t* inputs[maxPorts];
static int channels;
static float* samples; /* interleaved, frames * channels */
static jack_nframes_t frames;
static _Atomic jack_nframes_t recorded;

static int process(jack_nframes_t count, void* unused)
{
    (void)unused;
    jack_nframes_t done = atomic_load(&recorded);
    if (done == frames || jack_transport_query(client, NULL) != JackTransportRolling)
        return 0;
    jack_nframes_t take = frames - done < count ? frames - done : count;
    for (int c = 0; c < channels; ++c) {
        const float* in = jack_port_get_buffer(inputs[c], count);
        for (jack_nframes_t i = 0; i < take; ++i)
            samples[(done + i) * channels + c] = in[i];
    }
    atomic_store(&recorded, done + take);
    return 0;
}

int main(int argc, char** argv)
{
    if (argc < 4 || argc - 3 > maxPorts) {
        fprintf(stderr, "usage: ombrel_jack_float_capture SECONDS OUT.wav PORT...\n");
        return 1;
    }
    channels = argc - 3;
    client = jack_client_open("ombrel_capture", JackNoStartServer, NULL);
    if (!client) {
        fprintf(stderr, "ombrel_jack_float_capture: no JACK server\n");
        return 1;
    }
    const jack_nframes_t rate = jack_get_sample_rate(client);
    frames = (jack_nframes_t)(atof(argv[1]) * rate);
    samples = calloc((size_t)frames * channels, sizeof *samples);
    if (!samples || frames == 0)
        return 1;
    for (int c = 0; c < channels; ++c) {
        char name[16];
        snprintf(name, sizeof name, "input%d", c + 1);
        inputs[c] = jack_port_register(client, name, JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
        if (!inputs[c])
            return 1;
    }
    jack_set_process_callback(client, process, NULL);
    if (jack_activate(client))
        return 1;
    for (int c = 0; c < channels; ++c) {
        if (jack_connect(client, argv[3 + c], jack_port_name(inputs[c]))) {
            fprintf(stderr, "ombrel_jack_float_capture: cannot connect %s\n", argv[3 + c]);
            return 1;
        }
    }
    while (atomic_load(&recorded) < frames)
        usleep(10000);
    jack_client_close(client);

    SF_INFO info = {.samplerate = (int)rate, .channels = channels, .format = SF_FORMAT_WAV | SF_FORMAT_FLOAT};
    SNDFILE* file = sf_open(argv[2], SFM_WRITE, &info);
    if (!file || sf_writef_float(file, samples, frames) != (sf_count_t)frames || sf_close(file)) {
        fprintf(stderr, "ombrel_jack_float_capture: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
