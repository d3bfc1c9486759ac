#pragma once

class SerialDataLoggerApp;

// Starts handing data_queue to the line handler the way a connection does, and stops it again.
// journal: whether a journal session records the lines, as with a real connection.
void start_pump(SerialDataLoggerApp &app, bool journal = true);
void stop_pump(SerialDataLoggerApp &app);
