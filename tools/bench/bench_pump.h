#pragma once

class SerialDataLoggerApp;

// Starts handing data_queue to the line handler the way a connection does, and stops it again.
void start_pump(SerialDataLoggerApp &app);
void stop_pump(SerialDataLoggerApp &app);
