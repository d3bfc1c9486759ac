#pragma once

#include <QString>

struct MqttFigures
{
    qint64 readings = 0;
    // A backlog in the journal published through a local broker at QoS 1, until the last
    // reading reached a subscriber.
    double readings_per_second = 0;
    // The same backlog with no subscriber: until the broker acknowledged the last reading.
    double readings_per_second_alone = 0;
    // CPU time of the publisher's thread per published reading.
    double cpu_us_per_reading = 0;
    // The same for the broker's process and the subscriber's thread, which share the machine's
    // cores with the publisher.
    double broker_cpu_us_per_reading = 0;
    double subscriber_cpu_us_per_reading = 0;
    // Readings received in one pump tick while publishing runs, from their hand-over until the
    // last reached a subscriber (the journal's commit interval included).
    qint64 burst_readings = 0;
    double burst_readings_per_second = 0;
    // From the hand-over of a pump tick's lines (when the pane shows them) to their arrival at a
    // subscriber, at a steady 3,000 readings per second.
    double latency_median_ms = 0;
    double latency_p99_ms = 0;
    bool ok = true;
    // Why no figures could be taken (no broker installed), empty otherwise.
    QString skipped;
};

// Runs a Mosquitto broker on 127.0.0.1 for the run.
MqttFigures run_mqtt(qint64 readings, qint64 burst_readings, int latency_seconds);
