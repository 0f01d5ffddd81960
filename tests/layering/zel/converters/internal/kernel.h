// Internal header of the converters.
