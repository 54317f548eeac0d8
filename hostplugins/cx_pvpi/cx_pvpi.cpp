// Placeholder until the host plug-in lands.
