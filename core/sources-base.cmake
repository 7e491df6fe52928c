# Sources of the base units (data module, versions, logs, connections, helpers).
