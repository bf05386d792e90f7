// replaced by the server library
