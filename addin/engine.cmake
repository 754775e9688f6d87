# Sources of this piece are added here.
